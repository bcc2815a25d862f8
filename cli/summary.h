// The lines that close a run: the elapsed time as the program logs it, and the
// one-line summary of what was converted.
#pragma once

#include <string>
#include <string_view>

#include "cli/conversion_runner.h"

namespace kelvo {

std::string ClosingLine(double seconds);
std::string SummaryLine(const TRunTotals& totals);

namespace msg {
inline constexpr std::string_view RunSummary =
    "成功 %d件、失敗 %d件、読み込み %s バイト、書き込み %s バイト";
}  // namespace msg

}  // namespace kelvo
