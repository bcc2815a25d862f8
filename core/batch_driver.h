// One batch: the handling of one drop of files. Picks the bitmap files, asks
// whether to go on and whether to convert two at a time, hands each file to the
// conversion pool with one or two slots, logs a start line per file, a failure
// line per failed file, a warning per bitmap cut short, a line per bitmap
// named again, the elapsed time and the summary, and returns when the last
// worker has ended. Runs on the user-interface thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/batch_host.h"
#include "core/batch_lines.h"
#include "core/convert_options.h"

namespace kelvo {

// Raises EThread when a worker cannot be started; the batch then ends without
// its closing line, after the workers already started have ended.
void RunBatch(IBatchHost& host, const TConvertOptions& options,
              const std::vector<std::string>& fnames);

// Cancels every running batch and waits until their workers have ended, their
// temporary files removed: for a window whose session ends while it handles
// its pending events inside a batch. The batches then end as by 中止.
void StopRunningBatches();

namespace msg {
inline constexpr std::string_view ConfirmFileCount =
    "%d個のBMPファイルが指定されました、続行しますか？";
inline constexpr std::string_view AskTwoAtATime =
    "同時に2枚ずつ画像を変換しますか？(マルチプロセッサ環境で推奨)";
}  // namespace msg

}  // namespace kelvo
