// Threads: a class derived from TThread runs its Execute on a thread of its own,
// with a done flag that another thread may poll, a blocking wait, and the
// exception that escaped Execute kept rather than shown.
#pragma once

#include <atomic>
#include <exception>
#include <string_view>
#include <thread>

#include "platform/exceptions.h"

namespace kelvo {

// A thread that could not be started; carries the system's reason.
class EThread : public Exception {
public:
    explicit EThread(std::string_view reason);
};

class TThread {
public:
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    // Waits for the thread to end. A derived class whose Execute uses its own
    // members must wait in its own destructor, before those members go.
    virtual ~TThread();

    // The done flag: set once, read by any thread without a lock.
    void Terminate() noexcept { terminated_.store(true, std::memory_order_release); }
    bool Terminated() const noexcept { return terminated_.load(std::memory_order_acquire); }

    // Blocks until the thread has ended; returns at once when it has.
    void WaitFor();

    // What escaped Execute, or null. Read it only after WaitFor.
    std::exception_ptr FatalException() const noexcept { return fatal_; }

protected:
    TThread() = default;
    // The last step of a derived constructor, so Execute never sees a half-built
    // object. Raises EThread when the system refuses a thread.
    void Start();
    virtual void Execute() = 0;

private:
    void Run() noexcept;

    std::atomic<bool> terminated_{false};
    std::exception_ptr fatal_;
    std::thread thread_;
};

namespace msg {
inline constexpr std::string_view ThreadCreateError = "スレッド作成エラー：%s";
}  // namespace msg

}  // namespace kelvo
