// One batch: the handling of one drop of files. Picks the bitmap files, asks
// whether to go on and whether to convert two at a time, hands each file to a
// conversion worker in one of one or two slots, logs a start line per file, a
// failure line per failed file and the elapsed time, and returns when the last
// worker has ended. Runs on the user-interface thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/batch_host.h"
#include "core/convert_options.h"

namespace kelvo {

// Raises EThread when a worker cannot be started; the batch then ends without
// its closing line, after the workers already started have ended.
void RunBatch(IBatchHost& host, const TConvertOptions& options,
              const std::vector<std::string>& fnames);

// How many workers deflate each file's image data: the processors shared among
// the files converted at once (at most one per slot), at least one.
int CompressThreadsPerFile(std::size_t files, std::size_t slots, unsigned processors);

// "%.2f" with the given decimal separator.
std::string FormatSeconds(double seconds, std::string_view decimalSeparator);

namespace msg {
inline constexpr std::string_view NoBitmapFiles = "BMPファイルが指定されていません";
inline constexpr std::string_view ConfirmFileCount =
    "%d個のBMPファイルが指定されました、続行しますか？";
inline constexpr std::string_view AskTwoAtATime =
    "同時に2枚ずつ画像を変換しますか？(マルチプロセッサ環境で推奨)";
inline constexpr std::string_view ConversionStart = "変換開始#%d/%d : %s -> %s";
inline constexpr std::string_view ConversionFailed = "変換失敗#%d/%d : %s : %s";
inline constexpr std::string_view ConversionFinished = "変換終了しました 所要時間:%s秒";
}  // namespace msg

}  // namespace kelvo
