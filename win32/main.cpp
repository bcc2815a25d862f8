// Kelvo: drop bitmap files on the window and a PNG file appears beside each.
// Files named on the command line ("Open with", "Send to") are converted as if
// dropped once it shows; while Kelvo runs, they go to the running window instead.
#include <windows.h>

#include <commctrl.h>

#include "core/command_line_files.h"
#include "core/settings_location.h"
#include "platform/rewrite_backup.h"
#include "win32/main_window.h"
#include "win32/message_boxes.h"
#include "win32/options_dialog.h"
#include "win32/single_instance.h"

namespace {

std::vector<std::string> CommandLineFileNames() {
    const std::vector<std::string> arguments = kelvo::ProcessArguments();
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    return kelvo::CommandLineFiles(static_cast<int>(argv.size()), argv.data(),
                                   kelvo::CurrentFolder());
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    try {
        const std::vector<std::string> files = CommandLineFileNames();
        const kelvo::TSingleInstance instance;
        if (!instance.Claimed() && kelvo::HandOverToRunningWindow(files)) return 0;
        kelvo::TForm2 form2;
        kelvo::TForm1 form1(form2);
        form1.InitializeFromSettings(kelvo::ExecutableFileName());
        for (const std::string& line : kelvo::RestoreInterruptedRewrites()) form1.AppendLog(line);
        form1.DropFilesWhenShown(files);
        form1.Show();
        return form1.RunMessageLoop();
    } catch (const std::exception& e) {
        kelvo::ShowError(nullptr, e.what());
        return 1;
    }
}
