// The lines a batch writes, the same in the window's log and on the command
// line: start, failure and closing lines, and the seconds as they show them.
#pragma once

#include <string>
#include <string_view>

namespace kelvo {

// "%.2f" with the given decimal separator.
std::string FormatSeconds(double seconds, std::string_view decimalSeparator);

namespace msg {
inline constexpr std::string_view NoBitmapFiles = "BMPファイルが指定されていません";
inline constexpr std::string_view ConversionStart = "変換開始#%d/%d : %s -> %s";
inline constexpr std::string_view ConversionFailed = "変換失敗#%d/%d : %s : %s";
inline constexpr std::string_view ConversionFinished = "変換終了しました 所要時間:%s秒";
}  // namespace msg

}  // namespace kelvo
