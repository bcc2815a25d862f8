// The system's dialog for choosing bitmap files to convert, several at a time.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace kelvo {

// The chosen files' full names as UTF-8; empty when the user cancelled.
std::vector<std::string> ChooseBitmapFiles(HWND owner);

// The dialog's filter: pairs of a description and its patterns, each ended by
// a zero, the list by one more (c_str() gives the last).
std::wstring BitmapFilter();

// The dialog's answer, zero-separated and ended by two zeros: one full name,
// or a folder followed by the names chosen in it.
std::vector<std::wstring> SplitChosenFiles(const wchar_t* answer);

}  // namespace kelvo
