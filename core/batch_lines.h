// The lines a batch writes, the same in the window's log and on the command
// line: start, failure and closing lines, and the seconds as they show them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvo {

// "成功 N件、失敗 N件", and after a stop "、未変換 N件" for the files not converted.
std::string BatchSummaryLine(std::size_t converted, std::size_t failed, std::size_t notConverted);

// "%.2f" with the given decimal separator.
std::string FormatSeconds(double seconds, std::string_view decimalSeparator);

namespace msg {
inline constexpr std::string_view NoBitmapFiles = "BMPファイルが指定されていません";
inline constexpr std::string_view ConversionStart = "変換開始#%d/%d : %s -> %s";
inline constexpr std::string_view ConversionFailed = "変換失敗#%d/%d : %s : %s";
inline constexpr std::string_view ConversionFinished = "変換終了しました 所要時間:%s秒";
inline constexpr std::string_view BatchSummary = "成功 %d件、失敗 %d件";
inline constexpr std::string_view NotConvertedCount = "、未変換 %d件";
}  // namespace msg

}  // namespace kelvo
