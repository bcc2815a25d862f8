#include "core/batch_driver.h"

#include <chrono>
#include <optional>

#include "core/conversion_pool.h"
#include "core/file_names.h"

namespace kelvo {

namespace {

constexpr auto PollInterval = std::chrono::milliseconds(50);

class Batch;
// The batches running on the user-interface thread, nested ones last.
std::vector<Batch*> runningBatches;

// One of the host's Begin/End pairs (busy cursor, status area), ended on
// every way out of the batch.
class HostBracket {
public:
    using Step = void (IBatchHost::*)();
    HostBracket(IBatchHost& host, Step begin, Step end) : host_(host), end_(end) {
        (host_.*begin)();
    }
    ~HostBracket() { (host_.*end_)(); }
    HostBracket(const HostBracket&) = delete;
    HostBracket& operator=(const HostBracket&) = delete;

private:
    IBatchHost& host_;
    const Step end_;
};

class Batch final : public IConversionEvents {
public:
    Batch(IBatchHost& host, const TConvertOptions& options, std::vector<std::string> files,
          std::size_t workerCount)
        : host_(host),
          files_(std::move(files)),
          percents_(files_.size(), 0),
          pool_(PoolSettings(options, workerCount), *this) {}

    void Run() {
        runningBatches.push_back(this);
        struct Unlist {
            Batch* batch;
            ~Unlist() { std::erase(runningBatches, batch); }
        } unlist{this};
        // A steady clock: a change of the local time during the batch (daylight
        // saving, a clock set by hand or by the network) never shows in it.
        const auto start = std::chrono::steady_clock::now();
        const HostBracket cursor(host_, &IBatchHost::BeginBusyCursor, &IBatchHost::EndBusyCursor);
        const HostBracket status(host_, &IBatchHost::BeginBatchStatus, &IBatchHost::EndBatchStatus);
        ShowProgress();
        for (std::size_t j = 0; j < files_.size(); ++j) Dispatch(j);
        // The last workers are waited for as a free slot is, each in turn: the
        // window keeps answering, and a worker done before the one waited for
        // does not end the wait early.
        for (std::size_t s = 0; s < pool_.SlotCount(); ++s) {
            while (pool_.Running(s)) Wait(s);
            pool_.Finish(s);
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        host_.AppendLog(FormatText(msg::ConversionFinished,
                                   {FormatSeconds(elapsed.count(), host_.DecimalSeparator())}));
        host_.AppendLog(BatchSummaryLine(counts_));
    }

    void FileStarted(const TConversionFile& file) override {
        host_.AppendLog(FormatText(msg::ConversionStart, {std::to_string(file.Index + 1), Count(),
                                                          file.Source, file.Dest}));
    }
    void FileProgress(const TConversionFile& file, int percent) override {
        percents_[file.Index] = percent;
        ShowProgress();
    }
    void FileConverted(const TConversionFile& file) override {
        if (file.MissingRows > 0) {
            ++counts_.Incomplete;
            host_.AppendLog(
                RowsMissingLine(file.Index + 1, files_.size(), file.Source, file.MissingRows));
        } else {
            ++counts_.Converted;
        }
        Finished(file);
    }
    void FileFailed(const TConversionFile& file, const std::string& reason) override {
        ++counts_.Failed;
        host_.AppendLog(FormatText(msg::ConversionFailed,
                                   {std::to_string(file.Index + 1), Count(), file.Source, reason}));
        Finished(file);
    }
    void FileCancelled(const TConversionFile& file) override {
        ++counts_.NotConverted;
        Finished(file);
    }
    void FileSkipped(const TConversionFile& file, const std::string& firstSource) override {
        ++counts_.Skipped;
        host_.AppendLog(SkippedLine(file.Index + 1, files_.size(), file.Source, firstSource));
        Finished(file);
    }

    void StopWorkers() {
        pool_.Cancel();
        for (std::size_t s = 0; s < pool_.SlotCount(); ++s) {
            while (pool_.Running(s)) pool_.WaitForSlot(s, PollInterval);
        }
    }

private:
    TConversionPool::TSettings PoolSettings(const TConvertOptions& options,
                                            std::size_t workerCount) const {
        TConversionPool::TSettings settings;
        settings.Options = options;
        settings.Slots = workerCount;
        settings.Files = files_.size();
        return settings;
    }

    // An empty slot first, else one whose worker is done.
    void Dispatch(std::size_t j) {
        for (;;) {
            if (const auto slot = pool_.FreeSlot()) {
                return pool_.Start(*slot, {j, files_[j], ChangeFileExt(files_[j], ".png")});
            }
            Wait();
        }
    }

    // Until a worker is done (the slot's, when one is named), at most the
    // polling interval; then the window's pending events, the stop button
    // among them, and the progress.
    void Wait(std::optional<std::size_t> slot = std::nullopt) {
        if (slot)
            pool_.WaitForSlot(*slot, PollInterval);
        else
            pool_.WaitForDone(PollInterval);
        host_.ProcessPendingEvents();
        if (host_.StopRequested() && !pool_.Cancelled()) pool_.Cancel();
        pool_.ReportProgress();
    }

    void Finished(const TConversionFile& file) {
        percents_[file.Index] = 100;
        ShowProgress();
    }

    void ShowProgress() {
        long long sum = 0;
        for (const int percent : percents_) sum += percent;
        const std::size_t total = files_.size();
        host_.ShowBatchProgress(
            {counts_.Converted + counts_.Failed + counts_.Incomplete + counts_.Skipped, total,
             counts_.Failed,
             total == 0 ? 0 : static_cast<int>(sum * 10 / static_cast<long long>(total))});
    }

    std::string Count() const { return std::to_string(files_.size()); }

    IBatchHost& host_;
    const std::vector<std::string> files_;
    std::vector<int> percents_;
    TBatchCounts counts_;
    TConversionPool pool_;
};

}  // namespace

void StopRunningBatches() {
    for (Batch* batch : runningBatches) batch->StopWorkers();
}

void RunBatch(IBatchHost& host, const TConvertOptions& options,
              const std::vector<std::string>& fnames) {
    std::vector<std::string> files;
    for (const std::string& name : fnames) {
        if (IsBitmapFileName(name)) files.push_back(name);
    }
    if (files.empty()) {
        host.Warn(std::string(msg::NoBitmapFiles));
        return;
    }
    std::size_t workerCount = 1;
    if (files.size() >= 2) {
        if (!host.Ask(FormatText(msg::ConfirmFileCount, {std::to_string(files.size())}))) return;
        if (host.Ask(std::string(msg::AskTwoAtATime))) workerCount = 2;
    }
    Batch(host, options, std::move(files), workerCount).Run();
}

}  // namespace kelvo
