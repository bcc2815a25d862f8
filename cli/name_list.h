// --files-from: the names of files and folders to convert, read from a file or
// standard input, one a line or NUL-separated (find -print0). Names are bytes,
// taken as they stand (on Windows less a line's CR and the file's byte order
// mark); empty entries are skipped.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

std::vector<std::string> ReadNames(std::istream& in, char separator);

// "-" is standard input. Raises EUsage when the file cannot be read.
std::vector<std::string> ReadNameFile(const std::string& source, char separator);

namespace msg {
inline constexpr std::string_view NameFileUnreadable = "--files-from のファイル %s は読めません";
}  // namespace msg

}  // namespace kelvo
