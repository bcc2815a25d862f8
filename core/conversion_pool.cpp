/*
 * Runs the pool's slots. Start checks each file against the batch's earlier sources and
 * destinations before handing it to a TConverterThread. Finish collects a worker's outcome and
 * turns it into exactly one event. The waits sleep on a condition variable that each worker's
 * OnDone callback signals. Claims are kept in two maps keyed by place, file identity and spelling.
 * Cancel sets an atomic flag that Start reads before each file and that workers get through their
 * run settings.
 */
#include "core/conversion_pool.h"

#include <algorithm>
#include <thread>

#include "platform/exceptions.h"
#include "platform/path_identity.h"
#include "platform/system_error_text.h"

namespace kelvo {

// Shares the processors among the files actually running at once, which is fewer than the slots in
// a short batch: 8 processors, 3 files and 2 slots give 4 each; 2 processors, 4 files and 4 slots
// give 1, never 0.
int CompressThreadsPerFile(std::size_t files, std::size_t slots, unsigned processors) {
    const std::size_t atOnce = std::max<std::size_t>(std::min(files, slots), 1);
    return static_cast<int>(std::max<std::size_t>(processors / atOnce, 1));
}

// Rethrows to tell the exception's kind; a stream error with a system code gets that code's text
// in full-width parentheses after its message.
std::string FailureReason(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EStreamError& e) {
        if (e.SystemError() == 0) return e.Message();
        return e.Message() + "（" + SystemErrorText(e.SystemError()) + "）";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "?";
    }
}

// hardware_concurrency may return 0 when it cannot tell; one processor is assumed then.
unsigned MachineProcessors() {
    const unsigned machine = std::thread::hardware_concurrency();
    return machine == 0 ? 1 : machine;
}

namespace {

unsigned ProcessorsOr(unsigned given) {
    return given != 0 ? given : MachineProcessors();
}

std::string FileKey(const TFileIdentity& file) {
    return std::to_string(file.Volume) + ":" + std::to_string(file.Number);
}

// Lets Finish report a stopped worker as cancelled rather than as failed.
bool IsCancellation(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EConversionCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// A slot count below 1 is raised to 1, both for the slot vector and for the sharing of processors;
// without Since, the clock at construction is used.
TConversionPool::TConversionPool(const TSettings& settings, IConversionEvents& events)
    : settings_(settings),
      compressThreads_(CompressThreadsPerFile(settings.Files,
                                              std::max<std::size_t>(settings.Slots, 1),
                                              ProcessorsOr(settings.Processors))),
      since_(settings.Since.value_or(FileClockNow())),
      events_(events),
      slots_(std::max<std::size_t>(settings.Slots, 1)) {}

TConversionPool::~TConversionPool() = default;

std::optional<std::size_t> TConversionPool::FreeSlot() const {
    for (std::size_t s = 0; s < slots_.size(); ++s) {
        if (!slots_[s].worker) return s;
    }
    for (std::size_t s = 0; s < slots_.size(); ++s) {
        if (slots_[s].worker->Terminated()) return s;
    }
    return std::nullopt;
}

void TConversionPool::Start(std::size_t s, TConversionFile file) {
    Slot& slot = slots_.at(s);
    if (slot.worker) Finish(s);
    // After Cancel, each later file is reported cancelled at once, so a caller that keeps
    // dispatching empties its list without starting any worker.
    if (Cancelled()) return events_.FileCancelled(file);
    // a.bmp and ./a.bmp, or a link to it: once is enough, even when the first
    // has gone to the trash since.
    if (const std::optional<std::string> first = Claim(sources_, file.Source, file.Source, false)) {
        return events_.FileSkipped(file, *first);
    }
    events_.FileStarted(file);
    // a.bmp and a.BMP both make a.png: the second would overwrite the first.
    if (const std::optional<std::string> first =
            Claim(destinations_, file.Dest, file.Source, true)) {
        return events_.FileFailed(file, FormatText(msg::DestinationTaken, {file.Dest, *first}));
    }
    // Ties the worker to the pool: the shared cancel flag, the time from which PNGs are kept, and
    // OnDone to wake the waits; a check, when set, gets the file's destination bound in.
    TConversionRun run;
    run.CompressThreads = compressThreads_;
    run.CompressEngine = settings_.Options.CompressEngine;
    if (settings_.Check) {
        run.Check = [check = settings_.Check, dest = file.Dest](const TBitmap& picture,
                                                                const TBitmap& mask) {
            check(picture, mask, dest);
        };
    }
    run.Cancel = &cancel_;
    run.KeepWrittenSince = since_;
    run.OnDone = [this] { WorkerDone(); };
    const TConvertOptions& o = settings_.Options;
    slot.worker =
        std::make_unique<TConverterThread>(file.Source, file.Dest, o.Filter, o.CompressLevel,
                                           o.InterlaceType, o.AdjustTimeStamp, std::move(run));
    // The file is stored only once the worker exists, so when the thread cannot be created the
    // slot is left empty.
    slot.file = std::move(file);
    slot.reportedPercent = -1;
}

std::optional<std::string> TConversionPool::Claim(std::map<std::string, std::string>& claims,
                                                  const std::string& path,
                                                  const std::string& source, bool bySpelling) {
    // The place in its folder (links, case folding), the file there (hard
    // links) and the spelling: any one shared is the same file. The spelling
    // alone can mislead ("link/.." is not always "."), so it only counts where
    // asked or where the file is not there to be examined.
    const std::string name = "name:" + PathIdentity(path);
    std::vector<std::string> keys;
    if (const std::optional<std::string> place = PlaceIdentity(path))
        keys.push_back("place:" + *place);
    const std::optional<TFileIdentity> existing = FileIdentity(path);
    if (existing) keys.push_back("file:" + FileKey(*existing));
    if (bySpelling || !existing) keys.push_back(name);
    // Every key is looked up before any is added; an earlier claim under any one key returns that
    // claim's source, and nothing new is recorded.
    for (const std::string& key : keys) {
        if (const auto claim = claims.find(key); claim != claims.end()) return claim->second;
    }
    for (const std::string& key : keys) claims.emplace(key, source);
    // The spelling key is recorded even when it was not looked up, so that a later path which does
    // not exist, and so has only its spelling as a key, still finds this one.
    claims.emplace(name, source);
    return std::nullopt;
}

void TConversionPool::Finish(std::size_t s) {
    Slot& slot = slots_.at(s);
    if (!slot.worker) return;
    // Blocks until the thread ends; its results are read before the worker is destroyed, and the
    // slot is emptied before its event is raised.
    slot.worker->WaitFor();
    const std::exception_ptr failure = slot.worker->FatalException();
    slot.file.MissingRows = slot.worker->MissingRows();
    slot.file.Written = slot.worker->Written();
    slot.worker.reset();
    if (!failure) {
        events_.FileConverted(slot.file);
    } else if (IsCancellation(failure)) {
        events_.FileCancelled(slot.file);
    } else {
        events_.FileFailed(slot.file, FailureReason(failure));
    }
}

bool TConversionPool::FinishDone() {
    bool busy = false;
    for (std::size_t s = 0; s < slots_.size(); ++s) {
        if (slots_[s].worker && slots_[s].worker->Terminated()) Finish(s);
        // A slot counts as busy only after the finishing step, so a slot whose worker was done
        // counts as free.
        busy |= slots_[s].worker != nullptr;
    }
    return busy;
}

void TConversionPool::ReportProgress() {
    for (Slot& slot : slots_) {
        if (!slot.worker) continue;
        const int percent = slot.worker->Percent();
        // A negative percent is skipped, and so is a repeat of the last reported value; Start
        // resets that value to -1 so that a new file's 0 is reported.
        if (percent < 0 || percent == slot.reportedPercent) continue;
        slot.reportedPercent = percent;
        events_.FileProgress(slot.file, percent);
    }
}

bool TConversionPool::Busy() const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [](const Slot& slot) { return slot.worker != nullptr; });
}

bool TConversionPool::Running(std::size_t s) const {
    const Slot& slot = slots_.at(s);
    return slot.worker && !slot.worker->Terminated();
}

bool TConversionPool::AnyDone() const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [](const Slot& slot) { return slot.worker && slot.worker->Terminated(); });
}

void TConversionPool::WaitForDone(std::chrono::milliseconds timeout) {
    std::unique_lock lock(doneMutex_);
    // With no worker there is nothing to signal, so the wait returns at once rather than sleeping
    // for the whole timeout.
    if (!Busy()) return;
    doneSignal_.wait_for(lock, timeout, [this] { return AnyDone(); });
}

void TConversionPool::WaitForSlot(std::size_t s, std::chrono::milliseconds timeout) {
    std::unique_lock lock(doneMutex_);
    // The predicate is checked before sleeping, so an empty or done slot returns at once.
    doneSignal_.wait_for(lock, timeout, [this, s] { return !Running(s); });
}

void TConversionPool::WorkerDone() {
    // Taking the lock orders the done flag before the waiter's look at it.
    try {
        const std::lock_guard lock(doneMutex_);
    } catch (...) {
        // Without the lock the waiter still wakes by its timeout.
    }
    // Wakes every waiter; each rechecks its own predicate, so a wait for another slot goes back to
    // sleep.
    doneSignal_.notify_all();
}

}  // namespace kelvo
