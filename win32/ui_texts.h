// The window's own texts, as the Linux window shows them. The batch's lines and
// questions come from the core.
#pragma once

#include <string_view>

namespace kelvo::ui {

inline constexpr const wchar_t* MainCaption = L"Kelvo";
inline constexpr const wchar_t* FinishingCaption = L"Kelvo - 変換の終了を待っています";
inline constexpr const wchar_t* InitialLog =
    L"bmpファイルをドロップすると、同一ディレクトリにpngファイルを書き出します。上書き確認はしませ"
    L"ん";

inline constexpr const wchar_t* FileMenu = L"ファイル(&F)";
inline constexpr const wchar_t* OpenItem = L"開く(&O)...\tCtrl+O";
inline constexpr const wchar_t* ExitItem = L"終了(&Q)\tCtrl+Q";
inline constexpr const wchar_t* ToolsMenu = L"ツール(&T)";
inline constexpr const wchar_t* OptionsItem = L"オプション(&O)...";

inline constexpr const wchar_t* OpenDialogTitle = L"開く";
// Pairs of a description and its patterns, each ended by a zero; the list by two.
inline constexpr wchar_t OpenDialogFilter[] = L"ビットマップ (*.bmp)\0*.bmp\0";

inline constexpr const wchar_t* StopButton = L"中止";
inline constexpr const wchar_t* Stopping = L"中止しています…";
// Files finished of all, and the failures so far (FormatText patterns).
inline constexpr std::string_view BatchCounts = "%d/%d 件";
inline constexpr std::string_view BatchCountsWithFailures = "%d/%d 件（失敗 %d 件）";

inline constexpr const wchar_t* WarningTitle = L"警告";
inline constexpr const wchar_t* ConfirmationTitle = L"確認";
inline constexpr const wchar_t* ErrorTitle = L"Kelvo";
inline constexpr const wchar_t* YesButton = L"はい(&Y)";
inline constexpr const wchar_t* NoButton = L"いいえ(&N)";

inline constexpr const wchar_t* OptionsCaption = L"Kelvoの設定";
inline constexpr const wchar_t* FilterGroup = L"フィルター";
inline constexpr const wchar_t* FilterItems[] = {
    L"Just (遅いが高圧縮率)", L"None (早いが低圧縮率)", L"Sub", L"Up", L"Avg", L"Paeth"};
inline constexpr const wchar_t* CompressLevelGroup = L"圧縮レベル";
inline constexpr const wchar_t* CompressLevelItems[] = {L"速度優先", L"標準", L"圧縮率優先"};
inline constexpr const wchar_t* AdjustTimeStamp = L"タイムスタンプを変換前のBMPファイルにあわせる";
inline constexpr const wchar_t* OkButton = L"OK";
inline constexpr const wchar_t* CancelButton = L"キャンセル";
inline constexpr const wchar_t* InterlaceGroup = L"インターレース";
inline constexpr const wchar_t* InterlaceItems[] = {L"なし", L"Adam7"};

}  // namespace kelvo::ui
