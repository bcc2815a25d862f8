/*
 * PlanBatch goes through the files in order. It skips those outside this run's shard, names each
 * PNG with PngNameFor, and leaves out and counts the files that Update finds up to date. When
 * asked, it also opens each source to record why conversion would fail.
 */
#include "cli/batch_plan.h"

#include <exception>
#include <filesystem>

#include "cli/shard.h"
#include "cli/up_to_date.h"
#include "core/conversion_pool.h"
#include "core/file_names.h"
#include "platform/file_stream.h"
#include "platform/utf8_path.h"

namespace kelvo {

std::string PngNameFor(const TSourceFile& file, const std::string& outputDir) {
    if (outputDir.empty()) return ChangeFileExt(file.Source, ".png");
    const std::filesystem::path below =
        file.Relative.empty() ? PathFromUtf8(file.Source).filename() : PathFromUtf8(file.Relative);
    // One kind of separator in the name shown, whichever the user typed.
    return ChangeFileExt(Utf8FromPath((PathFromUtf8(outputDir) / below).make_preferred()), ".png");
}

std::string SourceProblem(const std::string& source) {
    try {
        // Opened as the conversion opens it.
        const TFileStream file(source, fmOpenRead | fmShareDenyWrite);
        return {};
    } catch (...) {
        // Any exception is turned into the same text the conversion reports.
        return FailureReason(std::current_exception());
    }
}

TBatchPlan PlanBatch(const std::vector<TSourceFile>& files, const TPlanSettings& settings) {
    TBatchPlan plan;
    for (const TSourceFile& file : files) {
        if (!InShard(file.Source, settings.Shard)) continue;
        std::string dest = PngNameFor(file, settings.OutputDir);
        if (settings.Update && PngUpToDate(file.Source, dest)) {
            ++plan.UpToDate;
            continue;
        }
        std::string problem = settings.CheckSources ? SourceProblem(file.Source) : std::string();
        plan.Files.push_back({file.Source, std::move(dest), std::move(problem)});
    }
    return plan;
}

}  // namespace kelvo
