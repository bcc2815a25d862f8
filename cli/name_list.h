// --files-from: the names of files and folders to convert, read from a file, a
// pipe or standard input, one a line or NUL-separated (find -print0). Names
// are bytes, taken as they stand, on every system less what Windows tools add:
// a line's CR before its LF and the byte order mark of a UTF-8 text; a list
// in UTF-16 (PowerShell's `>`) is read as such. Empty entries are skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

std::vector<std::string> ReadNames(std::string_view text, char separator);

// "-" is standard input. Raises EUsage, with the system's reason, when the
// list cannot be read.
std::vector<std::string> ReadNameFile(const std::string& source, char separator);

// Why a listed name can name no file on this system (a NUL byte; on Windows,
// bytes that are no UTF-8 text); empty when it can.
std::string ListedNameProblem(std::string_view name);

namespace msg {
inline constexpr std::string_view NameFileUnreadable = "--files-from のファイル %s は読めません";
inline constexpr std::string_view NameHasNul = "名前にヌル文字があります";
inline constexpr std::string_view NameNotUtf8 = "名前が UTF-8 のテキストではありません";
}  // namespace msg

}  // namespace kelvo
