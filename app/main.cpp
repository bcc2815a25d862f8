// Kelvo: drop bitmap files on the window and a PNG file appears beside each.
// Files named on the command line are converted as if dropped once it shows;
// while Kelvo runs, they go to the running window instead.
#include <QApplication>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "app/desktop_identity.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/hand_over_place.h"
#include "app/japanese_ui.h"
#include "app/single_instance.h"
#include "core/command_line_files.h"
#include "platform/exceptions.h"
#include "platform/rewrite_backup.h"
#include "platform/stop_signals.h"

namespace {

// The display this program shows on: one Kelvo per user on each.
std::string DisplayName() {
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return {};
}

}  // namespace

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
    // A channel that is not this user's alone is never used: this program then
    // shows its own window.
    const kelvo::THandOverPlace place =
        kelvo::HandOverPlace(std::getenv("XDG_RUNTIME_DIR"), "/tmp", DisplayName());
    if (!place.Refusal.empty()) std::cerr << place.Refusal << std::endl;
    const QString channel = QFile::decodeName(place.Socket.c_str());
    if (!place.Socket.empty() && absolute) {
        using TOutcome = kelvo::TSingleInstance::TOutcome;
        const TOutcome outcome = kelvo::TSingleInstance::HandOver(channel, files);
        if (outcome == TOutcome::Taken) return 0;
        if (outcome == TOutcome::OtherUser)
            std::cerr << kelvo::FormatText(kelvo::msg::HandOverPeerRefused, {place.Socket})
                      << std::endl;
    }

    kelvo::InstallJapaneseUi(application);
    kelvo::InstallDesktopIdentity(application);

    // Outlives the window: a second signal still removes the temporary files.
    const kelvo::TStopSignals stopSignals;
    kelvo::TForm1 form1;
    kelvo::TForm2 form2(&form1);
    form1.Form2 = &form2;
    form1.InitializeFromSettings(
        QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
    for (const std::string& line : kelvo::RestoreInterruptedRewrites()) form1.AppendLog(line);
    form1.DropFilesWhenShown(std::move(files));
    form1.EndOnStopSignals(stopSignals);

    kelvo::TSingleInstance instance;
    instance.OnFilesHandedOver = [&form1](const std::vector<std::string>& handed) {
        form1.TakeHandedOverFiles(handed);
    };
    if (!place.Socket.empty()) instance.Listen(channel);

    form1.show();
    return QApplication::exec();
}
