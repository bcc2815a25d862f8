#include "cli/batch_plan.h"

#include <filesystem>

#include "cli/shard.h"
#include "cli/up_to_date.h"
#include "core/file_names.h"
#include "platform/utf8_path.h"

namespace kelvo {

std::string PngNameFor(const TSourceFile& file, const std::string& outputDir) {
    if (outputDir.empty()) return ChangeFileExt(file.Source, ".png");
    const std::filesystem::path below =
        file.Relative.empty() ? PathFromUtf8(file.Source).filename() : PathFromUtf8(file.Relative);
    // One kind of separator in the name shown, whichever the user typed.
    return ChangeFileExt(Utf8FromPath((PathFromUtf8(outputDir) / below).make_preferred()), ".png");
}

TBatchPlan PlanBatch(const std::vector<TSourceFile>& files, const TPlanSettings& settings) {
    TBatchPlan plan;
    for (const TSourceFile& file : files) {
        // The path below the named folder is the same on every machine that
        // names the tree, wherever it is mounted.
        if (!InShard(file.Relative.empty() ? file.Source : file.Relative, settings.Shard)) continue;
        std::string dest = PngNameFor(file, settings.OutputDir);
        if (settings.Update && PngUpToDate(file.Source, dest)) {
            ++plan.UpToDate;
            continue;
        }
        plan.Files.push_back({file.Source, std::move(dest)});
    }
    return plan;
}

}  // namespace kelvo
