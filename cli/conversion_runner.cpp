#include "cli/conversion_runner.h"

#include <chrono>
#include <deque>
#include <exception>
#include <filesystem>
#include <optional>

#include "cli/folder_making.h"
#include "cli/picture_compare.h"
#include "cli/progress_line.h"
#include "core/batch_lines.h"
#include "core/conversion_pool.h"
#include "platform/file_claim.h"
#include "platform/path_identity.h"
#include "platform/system_error_text.h"
#include "platform/trash.h"
#include "platform/utf8_path.h"

namespace kelvo {

namespace {

// How often a waiting run looks at a stop request and the progress line; a
// finishing worker ends the wait early.
constexpr auto PollInterval = std::chrono::milliseconds(100);

// A run counts from the program's start: a PNG another program writes after
// it is another run's of the moment, whatever this one was doing then.
const std::int64_t ProgramStart = FileClockNow();

std::uint64_t SizeOf(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(PathFromUtf8(path), error);
    return error ? 0 : size;
}

class Runner final : public IConversionEvents {
public:
    Runner(const std::vector<TPlannedFile>& files, const TRunSettings& settings, std::ostream& out,
           std::ostream& err)
        : files_(files), settings_(settings), out_(out), err_(err) {
        if (settings_.Progress) {
            std::uint64_t bytes = 0;
            for (const TPlannedFile& file : files_)
                bytes += sizes_.emplace_back(SizeOf(file.Source));
            progress_.emplace(*settings_.Progress, files_.size(), bytes);
        }
    }

    TRunTotals Run() {
        if (settings_.DryRun) {
            for (std::size_t j = 0; j < files_.size(); ++j) {
                StartLine({j, files_[j].Source, files_[j].Dest}, msg::DryRunMark);
                if (!files_[j].Problem.empty())
                    FileFailed({j, files_[j].Source, files_[j].Dest}, files_[j].Problem);
            }
            return totals_;
        }
        if (settings_.Trash) claimRoom_ = TFileClaim::Room();
        TConversionPool pool(PoolSettings(), *this);
        for (std::size_t j = 0; j < files_.size(); ++j) {
            std::optional<std::size_t> slot;
            while (pool.FinishDone(), !(slot = pool.FreeSlot())) Wait(pool);
            Poll(pool);
            TConversionFile file{j, files_[j].Source, files_[j].Dest};
            if (!pool.Cancelled() && settings_.MakeFolders && !MakeFolder(file)) continue;
            try {
                pool.Start(*slot, file);
            } catch (const std::exception& e) {
                FileFailed(file, e.what());
            }
        }
        while (pool.FinishDone()) Wait(pool);
        if (progress_) progress_->Clear();
        return totals_;
    }

    void FileStarted(const TConversionFile& file) override { StartLine(file, {}); }
    void FileProgress(const TConversionFile& file, int percent) override {
        if (progress_) progress_->FileUnderWay(file.Index, sizes_[file.Index], percent);
    }
    void FileConverted(const TConversionFile& file) override {
        totals_.BytesRead += SizeOf(file.Source);
        totals_.BytesWritten += SizeOf(file.Dest);
        if (progress_) progress_->FileDone(file.Index, sizes_[file.Index], false);
        if (file.MissingRows > 0) {
            // Its PNG is all the picture there is, rows made up: the bitmap stays.
            ++totals_.Incomplete;
            Line(err_,
                 RowsMissingLine(file.Index + 1, files_.size(), file.Source, file.MissingRows) +
                     (settings_.Trash ? std::string(msg::KeptMark) : std::string()));
            return;
        }
        ++totals_.Converted;
        // Only a bitmap whose PNG was read back and matched goes.
        if (settings_.Trash) Trash(file);
    }
    void FileFailed(const TConversionFile& file, const std::string& reason) override {
        ++totals_.Failed;
        if (progress_) progress_->FileDone(file.Index, sizes_[file.Index], true);
        Line(err_, FormatText(msg::ConversionFailed,
                              {std::to_string(file.Index + 1), Count(), file.Source, reason}));
    }
    void FileCancelled(const TConversionFile&) override { ++totals_.NotConverted; }
    void FileSkipped(const TConversionFile& file, const std::string& firstSource) override {
        ++totals_.Skipped;
        if (progress_) progress_->FileDone(file.Index, sizes_[file.Index], false);
        if (!settings_.Quiet)
            Line(out_, SkippedLine(file.Index + 1, files_.size(), file.Source, firstSource));
    }

private:
    TConversionPool::TSettings PoolSettings() const {
        TConversionPool::TSettings pool;
        pool.Options = settings_.Options;
        // -j counts processors: with fewer files than that, the spare ones compress.
        pool.Slots = static_cast<std::size_t>(settings_.Jobs < 1 ? 1 : settings_.Jobs);
        pool.Processors = static_cast<unsigned>(pool.Slots);
        pool.Files = files_.size();
        pool.Since = ProgramStart;
        // The written file read back against the pictures still in memory.
        if (settings_.Verify || settings_.Trash) pool.Check = VerifyConversion;
        return pool;
    }

    void Poll(TConversionPool& pool) {
        if (!pool.Cancelled() && settings_.StopRequested && settings_.StopRequested())
            pool.Cancel();
        if (!progress_) return;
        pool.ReportProgress();
        progress_->Tick();
    }

    void Wait(TConversionPool& pool) {
        Poll(pool);
        pool.WaitForDone(PollInterval);
    }

    // The PNG's folder below the output folder; its failure is the file's.
    bool MakeFolder(const TConversionFile& file) {
        const std::string folder = Utf8FromPath(PathFromUtf8(file.Dest).parent_path());
        const int error = MakeFolders(folder);
        if (error == 0) return true;
        FileStarted(file);
        FileFailed(file,
                   FormatText(msg::FolderNotMade, {folder}) + "（" + SystemErrorText(error) + "）");
        return false;
    }

    // The PNG read back must still be the one at its name, unchanged: another
    // program (another run into the same folder) may have put its own there.
    // Once trashed, the PNG is the picture's only copy: the claim on it keeps
    // other runs from writing over it until this run ends.
    void Trash(const TConversionFile& file) {
        try {
            std::optional<TFileClaim> claim;
            if (file.Written) claim = TFileClaim::Take(file.Dest, *file.Written);
            if (!claim) return NotTrashed(file, FormatText(msg::PngNoLongerOurs, {file.Dest}));
            MoveToTrash(file.Source);
            if (claims_.size() >= claimRoom_) claims_.pop_front();
            if (claimRoom_ > 0) claims_.push_back(std::move(*claim));
        } catch (const std::exception& e) {
            NotTrashed(file, e.what());
        }
    }

    void NotTrashed(const TConversionFile& file, const std::string& reason) {
        ++totals_.NotTrashed;
        Line(err_, FormatText(msg::NotTrashed,
                              {std::to_string(file.Index + 1), Count(), file.Source, reason}));
    }

    void StartLine(const TConversionFile& file, std::string_view mark) {
        if (settings_.Quiet) return;
        Line(out_, FormatText(msg::ConversionStart,
                              {std::to_string(file.Index + 1), Count(), file.Source, file.Dest}) +
                       std::string(mark));
    }

    void Line(std::ostream& stream, const std::string& text) {
        if (progress_) progress_->Clear();
        stream << text << '\n' << std::flush;
    }

    std::string Count() const { return std::to_string(files_.size()); }

    const std::vector<TPlannedFile>& files_;
    const TRunSettings& settings_;
    std::ostream& out_;
    std::ostream& err_;
    std::vector<std::uint64_t> sizes_;
    std::optional<TProgressLine> progress_;
    TRunTotals totals_;
    // The PNGs of the bitmaps trashed, the oldest let go first when there are
    // more than the process may hold open.
    std::size_t claimRoom_ = 0;
    std::deque<TFileClaim> claims_;
};

}  // namespace

TRunTotals RunConversions(const std::vector<TPlannedFile>& files, const TRunSettings& settings,
                          std::ostream& out, std::ostream& err) {
    return Runner(files, settings, out, err).Run();
}

}  // namespace kelvo
