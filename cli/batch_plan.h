// What one command line converts, in order: each bitmap with the PNG it makes
// (beside it, or under the output folder), the run's share of the list, and
// the files already up to date left out.
#pragma once

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/file_collection.h"

namespace kelvo {

struct TPlannedFile {
    std::string Source;
    std::string Dest;
    // Why the conversion would fail at once, when the plan was asked to look.
    std::string Problem;
};

struct TPlanSettings {
    std::string OutputDir;  // empty: beside each bitmap
    TShard Shard;
    bool Update = false;
    bool CheckSources = false;  // for a dry run, which converts nothing to find out
};

struct TBatchPlan {
    std::vector<TPlannedFile> Files;
    int UpToDate = 0;  // left out by Update
};

// A named file's PNG goes straight into the output folder; one found in a
// named folder goes to the same path below the output folder.
std::string PngNameFor(const TSourceFile& file, const std::string& outputDir);

// Why reading `source` would fail, as the conversion's line says it; empty
// when it opens.
std::string SourceProblem(const std::string& source);

TBatchPlan PlanBatch(const std::vector<TSourceFile>& files, const TPlanSettings& settings);

}  // namespace kelvo
