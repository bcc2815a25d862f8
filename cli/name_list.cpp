#include "cli/name_list.h"

#include <fstream>
#include <iostream>

#include "cli/command_line.h"

namespace kelvo {

std::vector<std::string> ReadNames(std::istream& in, char separator) {
    std::vector<std::string> names;
    for (std::string name; std::getline(in, name, separator);) {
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
    std::ifstream file(source, std::ios::binary);
    if (!file) throw EUsage(FormatText(msg::NameFileUnreadable, {source}));
    auto names = ReadNames(file, separator);
    if (file.bad()) throw EUsage(FormatText(msg::NameFileUnreadable, {source}));
    return names;
}

}  // namespace kelvo
