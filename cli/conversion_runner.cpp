#include "cli/conversion_runner.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/batch_driver.h"
#include "core/converter_thread.h"
#include "core/file_names.h"
#include "cli/picture_compare.h"

namespace kelvo {

namespace {

// Short, as a slot's wait adds to every file's time.
constexpr auto PollInterval = std::chrono::milliseconds(1);

std::string Reason(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "?";
    }
}

std::uint64_t SizeOf(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

struct Slot {
    std::unique_ptr<TConverterThread> converter;
    std::size_t index = 0;
    std::string source;
    std::string dest;

    bool Busy() const { return converter != nullptr; }
    TThread* Running() const { return converter.get(); }
};

class Runner {
public:
    Runner(const std::vector<std::string>& files, const TRunSettings& settings, std::ostream& out,
           std::ostream& err)
        : files_(files),
          settings_(settings),
          out_(out),
          err_(err),
          slots_(static_cast<std::size_t>(settings.Jobs < 1 ? 1 : settings.Jobs)),
          // With fewer files than processors, each file's image data is
          // deflated on its share of them.
          compressThreads_(files.empty() || slots_.size() <= files.size()
                               ? 1
                               : static_cast<int>(slots_.size() / files.size())) {}

    TRunTotals Run() {
        for (std::size_t j = 0; j < files_.size(); ++j) {
            Slot* slot = nullptr;
            while (!(slot = FreeSlot())) WaitForAny();
            Start(*slot, j);
        }
        while (Advance()) WaitForAny();
        return totals_;
    }

private:
    // Finishes the slots whose thread is done; the first slot that is then
    // free, or null.
    Slot* FreeSlot() {
        Advance();
        for (Slot& slot : slots_) {
            if (!slot.Busy()) return &slot;
        }
        return nullptr;
    }

    // Moves every slot whose thread is done a step on; true while any is busy.
    bool Advance() {
        bool busy = false;
        for (Slot& slot : slots_) {
            if (slot.Busy() && slot.Running()->Terminated()) Step(slot);
            busy |= slot.Busy();
        }
        return busy;
    }

    void WaitForAny() {
        Slot* only = nullptr;
        int busy = 0;
        for (Slot& slot : slots_) {
            if (slot.Busy()) {
                only = &slot;
                ++busy;
            }
        }
        if (busy == 1) {
            only->Running()->WaitFor();
        } else if (busy > 1) {
            std::this_thread::sleep_for(PollInterval);
        }
    }

    void Start(Slot& slot, std::size_t j) {
        slot.index = j;
        slot.source = files_[j];
        slot.dest = ChangeFileExt(slot.source, ".png");
        if (!settings_.Quiet) {
            Line(out_, FormatText(msg::ConversionStart,
                                  {std::to_string(j + 1), Count(), slot.source, slot.dest}));
        }
        try {
            const TConvertOptions& o = settings_.Options;
            // The written file read back against the pictures still in memory.
            TConverterThread::TCheck verify;
            if (settings_.Verify) {
                verify = [dest = slot.dest](const TBitmap& picture, const TBitmap& mask) {
                    VerifyConversion(picture, mask, dest);
                };
            }
            slot.converter = std::make_unique<TConverterThread>(
                slot.source, slot.dest, o.Filter, o.CompressLevel, o.InterlaceType,
                o.AdjustTimeStamp,
                // The zlib engine writes the single stream, whatever the spare processors.
                o.CompressEngine == TCompressEngine::Zlib ? 1 : compressThreads_, std::move(verify),
                o.CompressEngine);
        } catch (const std::exception& e) {
            Fail(slot, e.what());
        }
    }

    void Step(Slot& slot) {
        TThread& thread = *slot.Running();
        thread.WaitFor();
        const std::exception_ptr failure = thread.FatalException();
        slot.converter.reset();
        if (failure) return Fail(slot, Reason(failure));
        ++totals_.Converted;
        totals_.BytesRead += SizeOf(slot.source);
        totals_.BytesWritten += SizeOf(slot.dest);
    }

    void Fail(const Slot& slot, const std::string& reason) {
        ++totals_.Failed;
        Line(err_, FormatText(msg::ConversionFailed,
                              {std::to_string(slot.index + 1), Count(), slot.source, reason}));
    }

    static void Line(std::ostream& stream, const std::string& text) {
        stream << text << '\n' << std::flush;
    }

    std::string Count() const { return std::to_string(files_.size()); }

    const std::vector<std::string>& files_;
    const TRunSettings& settings_;
    std::ostream& out_;
    std::ostream& err_;
    std::vector<Slot> slots_;
    const int compressThreads_;
    TRunTotals totals_;
};

}  // namespace

TRunTotals RunConversions(const std::vector<std::string>& files, const TRunSettings& settings,
                          std::ostream& out, std::ostream& err) {
    return Runner(files, settings, out, err).Run();
}

}  // namespace kelvo
