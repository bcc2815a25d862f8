/*
 * Builds the --help text once. It holds the fixed head, one row for each option-table entry that
 * has a usage, with its help set at a fixed column, and then the tail, with the stop-signal list
 * filled in by FormatText.
 */
#include "cli/help_text.h"

#include "cli/option_table.h"
#include "cli/signal_name.h"
#include "platform/exceptions.h"

namespace kelvo {

namespace {

constexpr std::size_t kHelpColumn = 39;

constexpr std::string_view kHead = R"(使い方: kelvo-convert [オプション] ファイル|フォルダ...
拡張子が ".BMP"（大文字小文字を問わない）のファイルを、同じフォルダの同じ名前の
PNGファイルに変換します。既存のPNGファイルは確認せずに上書きします。

)";

constexpr std::string_view kTail = R"(
終了コード: 0 すべて変換できた、または変換するものがなかった、
1 変換失敗または行の欠けたBMPファイルがあった、2 使い方の誤りまたはBMPファイルがない、
128 + シグナルの番号 シグナル（%s）で中断した
)";

std::string MakeHelpText() {
    std::string text(kHead);
    for (const TOptionSpec& o : OptionTable()) {
        if (o.Usage.empty()) continue;
        std::string line = "  ";
        line += o.Usage;
        // Pads the usage out to the help column, or adds one space when the usage already reaches
        // it. For example, "  -r, --recursive" is 17 characters and gets 22 spaces.
        line.append(line.size() < kHelpColumn ? kHelpColumn - line.size() : 1, ' ');
        for (const char c : o.Help) {
            line += c;
            // Each newline in the help starts a continuation line indented to the same column.
            if (c == '\n') line.append(kHelpColumn, ' ');
        }
        text += line + '\n';
    }
    text += FormatText(kTail, {StopSignalList()});
    return text;
}

}  // namespace

std::string_view HelpText() {
    // Built on the first call and kept for the rest of the run, so the returned view stays valid.
    static const std::string text = MakeHelpText();
    return text;
}

std::string_view VersionText() {
    return "kelvo-convert " KELVO_VERSION "\n";
}

}  // namespace kelvo
