#include "core/batch_driver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <thread>

#include "core/converter_thread.h"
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

struct Slot {
    std::unique_ptr<TConverterThread> worker;
    int fileNumber = 0;  // counted from 1
};

class Batch {
public:
    Batch(IBatchHost& host, const TConvertOptions& options, std::vector<std::string> files,
          int workerCount)
        : host_(host), options_(options), files_(std::move(files)), slots_(workerCount) {}

    void Run() {
        const double start = Now();
        BusyCursor cursor(host_);
        for (std::size_t j = 0; j < files_.size(); ++j) Dispatch(j);
        for (Slot& slot : slots_) {
            if (slot.worker) Reap(slot);
        }
        const double end = Now();
        host_.AppendLog(
            FormatText(msg::ConversionFinished,
                       {FormatSeconds((end - start) * SecsPerDay, host_.DecimalSeparator())}));
    }

private:
    void Dispatch(std::size_t j) {
        for (;;) {
            for (Slot& slot : slots_) {
                if (!slot.worker) return StartIn(slot, j);
            }
            for (Slot& slot : slots_) {
                if (slot.worker->Terminated()) {
                    Reap(slot);
                    return StartIn(slot, j);
                }
            }
            std::this_thread::sleep_for(PollInterval);
            host_.ProcessPendingEvents();
        }
    }

    void StartIn(Slot& slot, std::size_t j) {
        const std::string& source = files_[j];
        const std::string dest = ChangeFileExt(source, ".png");
        host_.AppendLog(
            FormatText(msg::ConversionStart, {std::to_string(j + 1), Count(), source, dest}));
        slot.fileNumber = static_cast<int>(j + 1);
        slot.worker = std::make_unique<TConverterThread>(
            source, dest, options_.Filter, options_.CompressLevel, options_.InterlaceType,
            options_.AdjustTimeStamp,
            CompressThreadsPerFile(files_.size(), slots_.size(),
                                   std::thread::hardware_concurrency()),
            TConverterThread::TCheck{}, options_.CompressEngine);
    }

    // Waits for the slot's worker, logs its failure if it failed, and frees it.
    void Reap(Slot& slot) {
        slot.worker->WaitFor();
        if (const std::exception_ptr failure = slot.worker->FatalException()) {
            std::string reason;
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                reason = e.what();
            } catch (...) {
                reason = "?";
            }
            host_.AppendLog(FormatText(
                msg::ConversionFailed,
                {std::to_string(slot.fileNumber), Count(), slot.worker->SourceFileName(), reason}));
        }
        slot.worker.reset();
    }

    std::string Count() const { return std::to_string(files_.size()); }

    IBatchHost& host_;
    const TConvertOptions options_;
    const std::vector<std::string> files_;
    std::vector<Slot> slots_;
};

}  // namespace

int CompressThreadsPerFile(std::size_t files, std::size_t slots, unsigned processors) {
    const std::size_t atOnce = std::max<std::size_t>(std::min(files, slots), 1);
    return static_cast<int>(std::max<std::size_t>(processors / atOnce, 1));
}

std::string FormatSeconds(double seconds, std::string_view decimalSeparator) {
    const long long hundredths = std::llround(seconds * 100.0);
    const long long magnitude = hundredths < 0 ? -hundredths : hundredths;
    std::string text = hundredths < 0 ? "-" : "";
    text += std::to_string(magnitude / 100);
    text += decimalSeparator;
    const long long fraction = magnitude % 100;
    if (fraction < 10) text += '0';
    text += std::to_string(fraction);
    return text;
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
    int workerCount = 1;
    if (files.size() >= 2) {
        if (!host.Ask(FormatText(msg::ConfirmFileCount, {std::to_string(files.size())}))) return;
        if (host.Ask(std::string(msg::AskTwoAtATime))) workerCount = 2;
    }
    Batch(host, options, std::move(files), workerCount).Run();
}

}  // namespace kelvo
