#include "platform/stop_signals.h"

#include <atomic>
#include <cstddef>

#include "platform/stop_handling.h"

namespace kelvo {

namespace {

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
// A stop's exit status waits here while a rewrite holds it. The handler stores
// it before it looks at the holds, a hold's end drops its count before it
// looks at the status: one of the two always sees the other.
std::atomic<int> holds{0};
std::atomic<int> deferredExit{0};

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

bool NoteFirstStop(int signal) noexcept {
    int none = 0;
    return firstSignal.compare_exchange_strong(none, signal);
}

// Runs inside a signal handler: atomics and RemoveFileForStop only.
void RemoveLiveTemporaries() noexcept {
    char name[kPathBytes];
    for (Slot& slot : liveTemporaries) {
        const unsigned before = slot.state.load(std::memory_order_acquire);
        if ((before & 3) != kLive) continue;
        ReadName(slot, name);
        // A read-modify-write that changes nothing keeps the reads of the name
        // before this second look at the state, as a fence would; unlike a
        // fence, ThreadSanitizer understands it.
        if (slot.state.fetch_add(0, std::memory_order_release) == before) RemoveFileForStop(name);
    }
}

void EndProcessForStop(int code) noexcept {
    deferredExit.store(code);
    if (holds.load() == 0) ExitForStop(code);
}

TStopHold::TStopHold() noexcept {
    holds.fetch_add(1);
}

TStopHold::~TStopHold() {
    if (holds.fetch_sub(1) != 1) return;
    const int code = deferredExit.load();
    if (code == 0) return;
    // Temporaries may have been added since the handler ran.
    RemoveLiveTemporaries();
    ExitForStop(code);
}

int TStopSignals::Received() const noexcept {
    return firstSignal.load(std::memory_order_relaxed);
}

}  // namespace kelvo
