#include <csignal>
#include <cstddef>
#include <memory>

#include <unistd.h>

#include "platform/stop_handling.h"
#include "platform/stop_signals.h"

namespace kelvo {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Only what is async-signal-safe: atomics, unlink and _exit.
void OnStopSignal(int signal) {
    if (NoteFirstStop(signal)) return;
    RemoveLiveTemporaries();
    EndProcessForStop(128 + signal);
}

}  // namespace

struct TStopSignals::TPrevious {
    struct sigaction actions[std::size(kStopSignals)];
};

void RemoveFileForStop(const char* path) noexcept {
    ::unlink(path);
}

void ExitForStop(int code) noexcept {
    ::_exit(code);
}

TStopSignals::TStopSignals() : previous_(std::make_unique<TPrevious>()) {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // One handler at a time: of two pending signals the lower is taken first
    // and has returned before the other comes.
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
    // Restarted calls: the run notices the signal when it polls.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &action, &previous_->actions[i]);
}

TStopSignals::~TStopSignals() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &previous_->actions[i], nullptr);
}

}  // namespace kelvo
