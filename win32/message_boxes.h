// The program's message boxes, the system's own with Japanese buttons whatever
// the system's language: a warning titled 警告, a Yes/No confirmation titled 確認
// (Yes the default, Escape answering No), and the error box for failures. Each
// is modal to `owner` and centred on its screen.
#pragma once

#include <windows.h>

#include <string_view>

namespace kelvo {

void ShowWarning(HWND owner, std::string_view text);
// True for Yes.
bool AskYesNo(HWND owner, std::string_view text);
void ShowError(HWND owner, std::string_view text);

}  // namespace kelvo
