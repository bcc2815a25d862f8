// The lines a batch writes, the same in the window's log and on the command
// line: start, failure, warning and closing lines, and the seconds as they
// show them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvo {

struct TBatchCounts {
    std::size_t Converted = 0;
    std::size_t Failed = 0;
    std::size_t Incomplete = 0;    // converted from a bitmap with rows missing
    std::size_t Skipped = 0;       // named again after an earlier file
    std::size_t NotConverted = 0;  // after a stop
};

// "成功 N件、失敗 N件", then "、行欠け N件" and "、重複 N件" when there are
// such, and after a stop "、未変換 N件" for the files not converted.
std::string BatchSummaryLine(const TBatchCounts& counts);

// The warning line for a bitmap whose pixel data ends early, and the line for
// a bitmap skipped as named again.
std::string RowsMissingLine(std::size_t number, std::size_t count, const std::string& source,
                            int missingRows);
std::string SkippedLine(std::size_t number, std::size_t count, const std::string& source,
                        const std::string& firstSource);

// "%.2f" with the given decimal separator.
std::string FormatSeconds(double seconds, std::string_view decimalSeparator);

namespace msg {
inline constexpr std::string_view NoBitmapFiles = "BMPファイルが指定されていません";
inline constexpr std::string_view ConversionStart = "変換開始#%d/%d : %s -> %s";
inline constexpr std::string_view ConversionFailed = "変換失敗#%d/%d : %s : %s";
inline constexpr std::string_view ConversionFinished = "変換終了しました 所要時間:%s秒";
inline constexpr std::string_view BatchSummary = "成功 %d件、失敗 %d件";
inline constexpr std::string_view NotConvertedCount = "、未変換 %d件";
inline constexpr std::string_view IncompleteCount = "、行欠け %d件";
inline constexpr std::string_view SkippedCount = "、重複 %d件";
inline constexpr std::string_view RowsMissing =
    "警告#%d/%d : %s : 画素データが途中で終わっています（%d 行が欠けています）";
inline constexpr std::string_view SkippedAsNamedAgain =
    "変換省略#%d/%d : %s : %s と同じファイルです";
}  // namespace msg

}  // namespace kelvo
