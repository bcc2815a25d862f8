// Stopping a command-line run by signal: SIGINT, SIGTERM and SIGHUP (on Windows
// Ctrl+C, Ctrl+Break and closing the console) ask the run to stop, which it
// notices by polling; a second one ends the process at once, after removing
// the temporary files still being written. This unit holds the
// only state a signal handler touches: the first signal and the names of the
// live temporary files, kept so that the handler can walk them safely.
#pragma once

#include <memory>
#include <string>

namespace kelvo {

// A temporary file that must not outlive the process; registered while it is
// written. A name too long to keep, or more names than the table holds, are
// not kept (a first signal still removes their files through the run's cancel).
void AddLiveTemporary(const std::string& path) noexcept;
void RemoveLiveTemporary(const std::string& path) noexcept;

// Installs the handlers while it lives and puts the previous ones back after.
class TStopSignals {
public:
    TStopSignals();
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // The first stop signal received, 0 before any. On Windows: SIGINT for
    // Ctrl+C, SIGBREAK for Ctrl+Break, SIGTERM for closing, logoff, shutdown.
    int Received() const noexcept;

private:
    struct TPrevious;  // the handlers to put back
    std::unique_ptr<TPrevious> previous_;
};

}  // namespace kelvo
