// The lines that close a run: the elapsed time as the program logs it, and the
// one-line summary of what was converted (with the files left out as up to
// date, those converted with rows missing, those named twice, and those not
// converted after a stop, when there are such).
#pragma once

#include <string>
#include <string_view>

#include "cli/conversion_runner.h"

namespace kelvo {

struct TSummary {
    TRunTotals Totals;
    int FolderFailures = 0;  // folders that could not be read
    int UpToDate = -1;       // -1: not asked for
    bool Stopped = false;
};

std::string ClosingLine(double seconds);
std::string SummaryLine(const TSummary& summary);
// No failure of any kind: every file converted whole, every folder read, every
// bitmap asked for trashed.
bool AllWell(const TSummary& summary);
// What a dry run would convert.
std::string DryRunSummaryLine(std::size_t files, int upToDate);
// The line a stop by signal writes to standard error.
std::string StoppedLine(int signal);

namespace msg {
inline constexpr std::string_view RunSummary =
    "成功 %d件、失敗 %d件%s、読み込み %s バイト、書き込み %s バイト";
inline constexpr std::string_view UpToDateCount = "、最新 %d件";
inline constexpr std::string_view NotTrashedCount = "、ごみ箱に移せず %d件";
inline constexpr std::string_view DryRunSummary =
    "ドライラン: 変換するファイル %d件%s（何も書いていません）";
inline constexpr std::string_view Stopped = "シグナル %s で中断しました";
inline constexpr std::string_view FolderFailed = "変換失敗 : %s : %s";
}  // namespace msg

}  // namespace kelvo
