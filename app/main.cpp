// Kelvo: drop bitmap files on the window and a PNG file appears beside each.
// Files named on the command line are converted as if dropped once it shows;
// while Kelvo runs, they go to the running window instead.
#include <QApplication>
#include <QFile>
#include <algorithm>

#include "app/desktop_identity.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/japanese_ui.h"
#include "app/single_instance.h"
#include "core/command_line_files.h"
#include "platform/rewrite_backup.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // The window's close ends the loop itself, after its close query.
    QApplication::setQuitOnLastWindowClosed(false);

    // What Qt left of argv after taking its own options, as bytes: arguments()
    // would decode the names and lose those that are not in the locale's encoding.
    std::vector<std::string> files = kelvo::CommandLineFiles(argc, argv, kelvo::CurrentFolder());
    // A name left relative (no current folder) means nothing to another process.
    const bool absolute = std::all_of(files.begin(), files.end(),
                                      [](const std::string& f) { return f.starts_with('/'); });
    const QString channel = kelvo::TSingleInstance::ChannelName();
    if (absolute && kelvo::TSingleInstance::HandOver(channel, files)) return 0;

    kelvo::InstallJapaneseUi(application);
    kelvo::InstallDesktopIdentity(application);

    kelvo::TForm1 form1;
    kelvo::TForm2 form2(&form1);
    form1.Form2 = &form2;
    form1.InitializeFromSettings(
        QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
    for (const std::string& line : kelvo::RestoreInterruptedRewrites()) form1.AppendLog(line);
    form1.DropFilesWhenShown(std::move(files));

    kelvo::TSingleInstance instance;
    instance.OnFilesHandedOver = [&form1](const std::vector<std::string>& handed) {
        form1.TakeHandedOverFiles(handed);
    };
    instance.Listen(channel);

    form1.show();
    return QApplication::exec();
}
