// Stopping a command-line run by signal: SIGINT, SIGTERM and SIGHUP (on Windows
// Ctrl+C, Ctrl+Break and closing the console) ask the run to stop, which it
// notices by polling; a second one ends the process at once, after removing
// the temporary files still being written, unless a file is being rewritten in
// place: then the process ends as soon as that rewrite is on disk. This unit
// holds the only state a signal handler touches: the first signal, the names
// of the live temporary files, kept so that the handler can walk them safely,
// and the count of rewrites in progress.
#pragma once

#include <memory>
#include <string>

namespace kelvo {

// A temporary file that must not outlive the process; registered while it is
// written. A name too long to keep, or more names than the table holds, are
// not kept (a first signal still removes their files through the run's cancel).
void AddLiveTemporary(const std::string& path) noexcept;
void RemoveLiveTemporary(const std::string& path) noexcept;

// Held while a file is rewritten in place, which must not stop half-way: a
// stop that would end the process waits until the last hold ends, and the end
// of that hold ends the process.
class TStopHold {
public:
    TStopHold() noexcept;
    ~TStopHold();
    TStopHold(const TStopHold&) = delete;
    TStopHold& operator=(const TStopHold&) = delete;
};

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
