// Runs the conversions of one command line, a given number at a time, each on
// the program's conversion worker (and, with --verify, a check after it), and
// writes their lines. Only the calling thread writes, one whole line at a time,
// so lines never mix; start lines come in file order. A stop request cancels
// the run: nothing new starts and the conversions under way stop.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/batch_plan.h"
#include "core/convert_options.h"

namespace kelvo {

struct TRunSettings {
    TConvertOptions Options;
    int Jobs = 1;  // processors to use; more than the files: the spare ones compress
    bool Verify = false;
    bool Quiet = false;        // no start lines
    bool DryRun = false;       // start lines only
    bool MakeFolders = false;  // each PNG's folder is made as needed
    bool Trash = false;        // each verified bitmap goes to the trash
    // Where the progress line is drawn; none without.
    std::ostream* Progress = nullptr;
    // Polled while the run waits; true stops it.
    std::function<bool()> StopRequested;
};

struct TRunTotals {
    int Converted = 0;
    int Failed = 0;
    int Incomplete = 0;    // converted from a bitmap with rows missing; never trashed
    int Skipped = 0;       // the same bitmap named again
    int NotConverted = 0;  // after a stop
    int NotTrashed = 0;
    std::uint64_t BytesRead = 0;     // of the bitmaps converted
    std::uint64_t BytesWritten = 0;  // of their PNG files
};

// Start lines go to `out`, failure lines to `err`.
TRunTotals RunConversions(const std::vector<TPlannedFile>& files, const TRunSettings& settings,
                          std::ostream& out, std::ostream& err);

namespace msg {
inline constexpr std::string_view DryRunMark = "（ドライラン）";
inline constexpr std::string_view FolderNotMade = "フォルダ %s を作成できません";
inline constexpr std::string_view NotTrashed = "ごみ箱移動失敗#%d/%d : %s : %s";
inline constexpr std::string_view KeptMark = "（ビットマップはごみ箱に移しません）";
inline constexpr std::string_view PngNoLongerOurs =
    "変換先 %s は確認した PNG ではなくなっています（ビットマップはそのままです）";
}  // namespace msg

}  // namespace kelvo
