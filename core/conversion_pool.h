// The conversion pool every front end drives: a fixed number of worker slots,
// each converting one file on a thread of its own. A file goes to the first
// empty slot, else to the first whose worker is done. The pool shares the spare
// processors among the files converted at once, turns a worker's failure into
// a reason, can be cancelled, and tells its events what became of each file.
// It is driven from one thread, its owner's, and calls the events there only.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/convert_options.h"
#include "core/converter_thread.h"
#include "platform/path_identity.h"

namespace kelvo {

struct TConversionFile {
    TConversionFile() = default;
    TConversionFile(std::size_t index, std::string source, std::string dest)
        : Index(index), Source(std::move(source)), Dest(std::move(dest)) {}

    std::size_t Index = 0;  // in its batch, from 0
    std::string Source;
    std::string Dest;
    // Known once the file is converted: the rows its bitmap left out, written
    // as zeros, and the PNG as it stood once written (and read back, when the
    // pool checks), so that a later step can tell it is still the same file.
    int MissingRows = 0;
    std::optional<TFileIdentity> Written;
};

// What becomes of each file, called on the pool owner's thread.
class IConversionEvents {
public:
    virtual ~IConversionEvents() = default;
    // Before the file's worker is created.
    virtual void FileStarted(const TConversionFile&) {}
    // 0 to 100 while the PNG is written; only changes are reported.
    virtual void FileProgress(const TConversionFile&, int /*percent*/) {}
    // MissingRows tells a bitmap whose pixel data ended early from a whole one.
    virtual void FileConverted(const TConversionFile&) {}
    virtual void FileFailed(const TConversionFile&, const std::string& /*reason*/) {}
    // Stopped by Cancel, or never started after it: no PNG written, an old one untouched.
    virtual void FileCancelled(const TConversionFile&) {}
    // The bitmap an earlier file of the batch already converts, named again
    // (another spelling, a link): nothing is written for it, and it is no failure.
    virtual void FileSkipped(const TConversionFile&, const std::string& /*firstSource*/) {}
};

// The processors the machine offers, at least one: how many files run at once
// unless told otherwise, and what the pool shares among them.
unsigned MachineProcessors();

// How many workers deflate each file's image data: the processors shared among
// the files converted at once (at most one per slot), at least one.
int CompressThreadsPerFile(std::size_t files, std::size_t slots, unsigned processors);

// The reason a failure gives: its message, with the system's reason after it
// when one is known; "?" for anything that is not an exception.
std::string FailureReason(const std::exception_ptr& failure);

class TConversionPool {
public:
    // Runs on a converter's thread once its PNG is in place (--verify); what it
    // raises fails the conversion.
    using TCheck = std::function<void(const TBitmap& picture, const TBitmap& alphaMask,
                                      const std::string& destFileName)>;

    struct TSettings {
        TConvertOptions Options;
        std::size_t Slots = 1;
        std::size_t Files = 1;    // in the whole batch, for sharing the processors
        unsigned Processors = 0;  // 0: the machine's
        TCheck Check;
        // From when a PNG another program writes is its own, never to be
        // written over (as FileClockNow); none: from the pool's start.
        std::optional<std::int64_t> Since;
    };

    TConversionPool(const TSettings& settings, IConversionEvents& events);
    // Waits for the workers still running; their outcomes are not reported.
    ~TConversionPool();
    TConversionPool(const TConversionPool&) = delete;
    TConversionPool& operator=(const TConversionPool&) = delete;

    std::size_t SlotCount() const { return slots_.size(); }

    // The slot a file may start in now; none while every worker is busy.
    std::optional<std::size_t> FreeSlot() const;
    // Starts the file in the slot, first finishing the done worker there.
    // After Cancel the file is reported cancelled and nothing starts; a
    // bitmap an earlier file of the batch converts is skipped; a file whose
    // PNG an earlier file of the batch writes (the same file by whatever
    // name) fails without starting, naming that file. Raises EThread when no thread can be had; the
    // slot is then empty.
    void Start(std::size_t slot, TConversionFile file);
    // Waits for the slot's worker to end, reports its outcome and empties the
    // slot; nothing for an empty slot.
    void Finish(std::size_t slot);
    // Finishes every worker that is done; true while any slot is busy.
    bool FinishDone();
    // Reports the progress of the files being written.
    void ReportProgress();
    // Returns once a busy worker is done, or after `timeout`.
    void WaitForDone(std::chrono::milliseconds timeout);
    // Returns once the slot's worker is done, or after `timeout`; at once for
    // an empty slot. Other workers being done does not end the wait.
    void WaitForSlot(std::size_t slot, std::chrono::milliseconds timeout);
    bool Busy() const;
    // True while the slot's worker has not yet set its done flag.
    bool Running(std::size_t slot) const;

    // No file starts after this; running conversions stop at their next row,
    // their temporary files removed and old PNGs untouched.
    void Cancel() { cancel_.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return cancel_.load(std::memory_order_relaxed); }

private:
    struct Slot {
        std::unique_ptr<TConverterThread> worker;
        TConversionFile file;
        int reportedPercent = -1;
    };

    bool AnyDone() const;
    void WorkerDone();
    // The source of an earlier file whose claim names the same file as
    // `path`, else none and the file is claimed for `source` from now on;
    // with `bySpelling` the same spelling counts even where the file exists.
    static std::optional<std::string> Claim(std::map<std::string, std::string>& claims,
                                            const std::string& path, const std::string& source,
                                            bool bySpelling);

    const TSettings settings_;
    const int compressThreads_;
    const std::int64_t since_;
    IConversionEvents& events_;
    std::atomic<bool> cancel_{false};
    // Each PNG of the batch, by every key that finds it, with the source it is
    // made from; each bitmap of the batch by its identity, with its first name.
    std::map<std::string, std::string> destinations_;
    std::map<std::string, std::string> sources_;
    std::mutex doneMutex_;
    std::condition_variable doneSignal_;
    // Last, so that the workers have ended before what they use goes.
    std::vector<Slot> slots_;
};

namespace msg {
inline constexpr std::string_view DestinationTaken = "変換先 %s は %s の変換で使われています";
}  // namespace msg

}  // namespace kelvo
