#include "core/batch_driver.h"

#include <chrono>

#include "core/conversion_pool.h"
#include "core/file_names.h"
#include "platform/date_time.h"

namespace kelvo {

namespace {

constexpr auto PollInterval = std::chrono::milliseconds(50);

class BusyCursor {
public:
    explicit BusyCursor(IBatchHost& host) : host_(host) { host_.BeginBusyCursor(); }
    ~BusyCursor() { host_.EndBusyCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    IBatchHost& host_;
};

class Batch final : public IConversionEvents {
public:
    Batch(IBatchHost& host, const TConvertOptions& options, std::vector<std::string> files,
          std::size_t workerCount)
        : host_(host), files_(std::move(files)), pool_(PoolSettings(options, workerCount), *this) {}

    void Run() {
        const double start = Now();
        BusyCursor cursor(host_);
        for (std::size_t j = 0; j < files_.size(); ++j) Dispatch(j);
        for (std::size_t s = 0; s < pool_.SlotCount(); ++s) pool_.Finish(s);
        const double end = Now();
        host_.AppendLog(
            FormatText(msg::ConversionFinished,
                       {FormatSeconds((end - start) * SecsPerDay, host_.DecimalSeparator())}));
    }

    void FileStarted(const TConversionFile& file) override {
        host_.AppendLog(FormatText(msg::ConversionStart,
                                   {std::to_string(file.Index + 1), Count(), file.Source, file.Dest}));
    }
    void FileFailed(const TConversionFile& file, const std::string& reason) override {
        host_.AppendLog(FormatText(msg::ConversionFailed,
                                   {std::to_string(file.Index + 1), Count(), file.Source, reason}));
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

    // An empty slot first, else one whose worker is done; while every worker
    // is busy the window keeps answering.
    void Dispatch(std::size_t j) {
        for (;;) {
            if (const auto slot = pool_.FreeSlot()) {
                return pool_.Start(*slot, {j, files_[j], ChangeFileExt(files_[j], ".png")});
            }
            pool_.WaitForDone(PollInterval);
            host_.ProcessPendingEvents();
        }
    }

    std::string Count() const { return std::to_string(files_.size()); }

    IBatchHost& host_;
    const std::vector<std::string> files_;
    TConversionPool pool_;
};

}  // namespace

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
