#include "platform/stop_signals.h"

#include <atomic>
#include <cstddef>

#include <unistd.h>

namespace kelvo {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSlots = 1100;  // above the most jobs a run takes
constexpr std::size_t kPathBytes = 4096;

static_assert(std::atomic<unsigned>::is_always_lock_free);
static_assert(std::atomic<char>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// The low two bits are the slot's state, the rest a count of its changes, so
// that the handler can tell a name that changed while it was reading it.
enum : unsigned { kFree = 0, kWriting = 1, kLive = 2, kStep = 4 };

struct Slot {
    std::atomic<unsigned> state;
    std::atomic<char> path[kPathBytes];
};

Slot liveTemporaries[kSlots];
std::atomic<int> firstSignal{0};

void ReadName(const Slot& slot, char* name) {
    for (std::size_t i = 0; i < kPathBytes; ++i) {
        name[i] = slot.path[i].load(std::memory_order_relaxed);
        if (name[i] == '\0') return;
    }
    name[kPathBytes - 1] = '\0';
}

bool Holds(const Slot& slot, const std::string& path) {
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (slot.path[i].load(std::memory_order_relaxed) != path.c_str()[i]) return false;
    }
    return true;
}

// Only what is async-signal-safe: atomics, unlink and _exit.
void OnStopSignal(int signal) {
    int none = 0;
    if (firstSignal.compare_exchange_strong(none, signal)) return;
    char name[kPathBytes];
    for (Slot& slot : liveTemporaries) {
        const unsigned before = slot.state.load(std::memory_order_acquire);
        if ((before & 3) != kLive) continue;
        ReadName(slot, name);
        // A read-modify-write that changes nothing keeps the reads of the name
        // before this second look at the state, as a fence would; unlike a
        // fence, ThreadSanitizer understands it.
        if (slot.state.fetch_add(0, std::memory_order_release) == before) ::unlink(name);
    }
    ::_exit(128 + signal);
}

}  // namespace

void AddLiveTemporary(const std::string& path) noexcept {
    if (path.size() >= kPathBytes) return;
    for (Slot& slot : liveTemporaries) {
        unsigned state = slot.state.load(std::memory_order_relaxed);
        if ((state & 3) != kFree) continue;
        if (!slot.state.compare_exchange_strong(state, (state & ~3u) + kStep + kWriting,
                                                std::memory_order_acquire))
            continue;
        for (std::size_t i = 0; i <= path.size(); ++i)
            slot.path[i].store(path.c_str()[i], std::memory_order_relaxed);
        slot.state.store((state & ~3u) + 2 * kStep + kLive, std::memory_order_release);
        return;
    }
}

void RemoveLiveTemporary(const std::string& path) noexcept {
    if (path.size() >= kPathBytes) return;
    for (Slot& slot : liveTemporaries) {
        const unsigned state = slot.state.load(std::memory_order_acquire);
        if ((state & 3) != kLive || !Holds(slot, path)) continue;
        slot.state.store((state & ~3u) + kStep + kFree, std::memory_order_release);
        return;
    }
}

TStopSignals::TStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // One handler at a time: of two pending signals the lower is taken first
    // and has returned before the other comes.
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
    // Restarted calls: the run notices the signal when it polls.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &action, &previous_[i]);
}

TStopSignals::~TStopSignals() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &previous_[i], nullptr);
}

int TStopSignals::Received() const noexcept {
    return firstSignal.load(std::memory_order_relaxed);
}

}  // namespace kelvo
