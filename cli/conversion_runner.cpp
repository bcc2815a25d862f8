#include "cli/conversion_runner.h"

#include <chrono>
#include <exception>
#include <filesystem>

#include "cli/picture_compare.h"
#include "core/batch_lines.h"
#include "core/conversion_pool.h"
#include "core/file_names.h"

namespace kelvo {

namespace {

// Only a bound on a wait that a finishing worker ends early.
constexpr auto WaitBound = std::chrono::milliseconds(500);

std::uint64_t SizeOf(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

class Runner final : public IConversionEvents {
public:
    Runner(const std::vector<std::string>& files, const TRunSettings& settings, std::ostream& out,
           std::ostream& err)
        : files_(files), settings_(settings), out_(out), err_(err) {}

    TRunTotals Run() {
        TConversionPool pool(PoolSettings(), *this);
        for (std::size_t j = 0; j < files_.size(); ++j) {
            std::optional<std::size_t> slot;
            while (pool.FinishDone(), !(slot = pool.FreeSlot())) pool.WaitForDone(WaitBound);
            TConversionFile file{j, files_[j], ChangeFileExt(files_[j], ".png")};
            try {
                pool.Start(*slot, file);
            } catch (const std::exception& e) {
                FileFailed(file, e.what());
            }
        }
        while (pool.FinishDone()) pool.WaitForDone(WaitBound);
        return totals_;
    }

    void FileStarted(const TConversionFile& file) override {
        if (settings_.Quiet) return;
        Line(out_, FormatText(msg::ConversionStart,
                              {std::to_string(file.Index + 1), Count(), file.Source, file.Dest}));
    }
    void FileConverted(const TConversionFile& file) override {
        ++totals_.Converted;
        totals_.BytesRead += SizeOf(file.Source);
        totals_.BytesWritten += SizeOf(file.Dest);
    }
    void FileFailed(const TConversionFile& file, const std::string& reason) override {
        ++totals_.Failed;
        Line(err_, FormatText(msg::ConversionFailed,
                              {std::to_string(file.Index + 1), Count(), file.Source, reason}));
    }

private:
    TConversionPool::TSettings PoolSettings() const {
        TConversionPool::TSettings pool;
        pool.Options = settings_.Options;
        // -j counts processors: with fewer files than that, the spare ones compress.
        pool.Slots = static_cast<std::size_t>(settings_.Jobs < 1 ? 1 : settings_.Jobs);
        pool.Processors = static_cast<unsigned>(pool.Slots);
        pool.Files = files_.size();
        // The written file read back against the pictures still in memory.
        if (settings_.Verify) pool.Check = VerifyConversion;
        return pool;
    }

    static void Line(std::ostream& stream, const std::string& text) {
        stream << text << '\n' << std::flush;
    }

    std::string Count() const { return std::to_string(files_.size()); }

    const std::vector<std::string>& files_;
    const TRunSettings& settings_;
    std::ostream& out_;
    std::ostream& err_;
    TRunTotals totals_;
};

}  // namespace

TRunTotals RunConversions(const std::vector<std::string>& files, const TRunSettings& settings,
                          std::ostream& out, std::ostream& err) {
    return Runner(files, settings, out, err).Run();
}

}  // namespace kelvo
