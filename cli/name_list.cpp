#include "cli/name_list.h"

#include <fstream>
#include <iostream>

#include "cli/command_line.h"
#include "platform/utf8_path.h"

namespace kelvo {

namespace {

// Windows editors end lines with CR LF and may open a UTF-8 file with a byte
// order mark; no Windows name holds either, so they are line ends and marks.
#ifdef _WIN32
constexpr bool kWindowsText = true;
#else
constexpr bool kWindowsText = false;
#endif
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::vector<std::string> ReadNames(std::istream& in, char separator) {
    std::vector<std::string> names;
    bool first = true;
    for (std::string name; std::getline(in, name, separator); first = false) {
        if (kWindowsText && first && name.starts_with(kByteOrderMark))
            name.erase(0, kByteOrderMark.size());
        if (kWindowsText && separator == '\n' && name.ends_with('\r')) name.pop_back();
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> ReadNameFile(const std::string& source, char separator) {
    if (source == "-") {
        auto names = ReadNames(std::cin, separator);
        if (std::cin.bad()) throw EUsage(FormatText(msg::NameFileUnreadable, {source}));
        return names;
    }
    std::ifstream file(PathFromUtf8(source), std::ios::binary);
    if (!file) throw EUsage(FormatText(msg::NameFileUnreadable, {source}));
    auto names = ReadNames(file, separator);
    if (file.bad()) throw EUsage(FormatText(msg::NameFileUnreadable, {source}));
    return names;
}

}  // namespace kelvo
