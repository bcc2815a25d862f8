// The windows' own texts, the same in the Linux and the Windows window:
// captions, menus, the options dialog, the status area and the message boxes,
// in UTF-8. Each front end converts them for its toolkit; the batch's lines and
// questions are in core/batch_lines.h and core/batch_driver.h.
#pragma once

#include <string_view>

namespace kelvo::ui {

inline constexpr std::string_view MainCaption = "Kelvo";
inline constexpr std::string_view FinishingCaption = "Kelvo - 変換の終了を待っています";
inline constexpr std::string_view InitialLog =
    "bmpファイルをドロップすると、同一ディレクトリにpngファイルを書き出します。上書き確認はしませ"
    "ん";

// Menus; each front end shows the shortcuts (Ctrl+O, Ctrl+Q) its own way.
inline constexpr std::string_view FileMenu = "ファイル(&F)";
inline constexpr std::string_view OpenItem = "開く(&O)...";
inline constexpr std::string_view ExitItem = "終了(&Q)";
inline constexpr std::string_view ToolsMenu = "ツール(&T)";
inline constexpr std::string_view OptionsItem = "オプション(&O)...";

// The file dialog of 開く, and the name of its one filter.
inline constexpr std::string_view OpenDialogTitle = "開く";
inline constexpr std::string_view BitmapFiles = "ビットマップ";

// The status area during a batch: files finished of all, and the failures so
// far (FormatText patterns).
inline constexpr std::string_view StopButton = "中止";
inline constexpr std::string_view Stopping = "中止しています…";
inline constexpr std::string_view BatchCounts = "%d/%d 件";
inline constexpr std::string_view BatchCountsWithFailures = "%d/%d 件（失敗 %d 件）";

// Message boxes.
inline constexpr std::string_view WarningTitle = "警告";
inline constexpr std::string_view ConfirmationTitle = "確認";
inline constexpr std::string_view ErrorTitle = "Kelvo";
inline constexpr std::string_view YesButton = "はい(&Y)";
inline constexpr std::string_view NoButton = "いいえ(&N)";
inline constexpr std::string_view OkButton = "OK";

// The options dialog.
inline constexpr std::string_view OptionsCaption = "Kelvoの設定";
inline constexpr std::string_view FilterGroup = "フィルター";
inline constexpr std::string_view FilterItems[] = {
    "Just (遅いが高圧縮率)", "None (早いが低圧縮率)", "Sub", "Up", "Avg", "Paeth"};
inline constexpr std::string_view CompressLevelGroup = "圧縮レベル";
inline constexpr std::string_view CompressLevelItems[] = {"速度優先", "標準", "圧縮率優先"};
inline constexpr std::string_view AdjustTimeStamp = "タイムスタンプを変換前のBMPファイルにあわせる";
inline constexpr std::string_view CancelButton = "キャンセル";
inline constexpr std::string_view InterlaceGroup = "インターレース";
inline constexpr std::string_view InterlaceItems[] = {"なし", "Adam7"};

}  // namespace kelvo::ui
