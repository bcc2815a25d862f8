/*
 * Starts and joins a TThread's Execute on a std::thread, turning a refused start into EThread and
 * keeping whatever Execute throws for FatalException.
 */
#include "platform/thread.h"

#include <system_error>

namespace kelvo {

EThread::EThread(std::string_view reason)
    : Exception(FormatText(msg::ThreadCreateError, {reason})) {}

TThread::~TThread() {
    WaitFor();
}

void TThread::WaitFor() {
    if (thread_.joinable()) thread_.join();
}

void TThread::Start() {
    try {
        thread_ = std::thread(&TThread::Run, this);
    } catch (const std::system_error& e) {
        throw EThread(e.code().message());
    }
}

void TThread::Run() noexcept {
    // When Terminate was called before the new thread got here, Execute is skipped entirely.
    if (Terminated()) return;
    try {
        Execute();
    } catch (...) {
        fatal_ = std::current_exception();
    }
}

}  // namespace kelvo
