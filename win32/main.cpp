// Kelvo: drop bitmap files on the window and a PNG file appears beside each.
// Files named on the command line are converted as if dropped once it shows.
#include <windows.h>
#include <commctrl.h>

#include "win32/command_line.h"
#include "win32/main_window.h"
#include "win32/message_boxes.h"
#include "win32/options_dialog.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    try {
        kelvo::TForm2 form2;
        kelvo::TForm1 form1(form2);
        form1.InitializeFromSettings(kelvo::ExecutablePath());
        form1.DropFilesWhenShown(kelvo::CommandLineFileNames());
        form1.Show();
        return form1.RunMessageLoop();
    } catch (const std::exception& e) {
        kelvo::ShowError(nullptr, e.what());
        return 1;
    }
}
