// Kelvo: drop bitmap files on the window and a PNG file appears beside each.
// Files named on the command line are converted as if dropped once it shows.
#include <QApplication>
#include <QFile>

#include "app/desktop_identity.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/japanese_ui.h"
#include "core/command_line_files.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // The window's close ends the loop itself, after its close query.
    QApplication::setQuitOnLastWindowClosed(false);
    kelvo::InstallJapaneseUi(application);
    kelvo::InstallDesktopIdentity(application);

    kelvo::TForm1 form1;
    kelvo::TForm2 form2(&form1);
    form1.Form2 = &form2;
    form1.InitializeFromSettings(
        QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
    // What Qt left of argv after taking its own options, as bytes: arguments()
    // would decode the names and lose those that are not in the locale's encoding.
    form1.DropFilesWhenShown(kelvo::CommandLineFiles(argc, argv, kelvo::CurrentFolder()));

    form1.show();
    return QApplication::exec();
}
