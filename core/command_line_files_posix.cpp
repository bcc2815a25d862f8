#include "core/command_line_files.h"

#include <cerrno>

#include <unistd.h>

namespace kelvo {

std::string AbsoluteFileName(std::string_view path, std::string_view folder) {
    // Without a folder to take it from, a relative name stays as given: opened
    // from wherever the process is, or failing as that file, never another one.
    if (folder.empty() && !path.starts_with('/')) return std::string(path);
    std::string joined;
    if (!path.starts_with('/')) {
        joined = folder;
        joined += '/';
    }
    joined += path;
    std::string out;
    std::size_t start = 0;
    while (start < joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        const std::string_view part(joined.data() + start, end - start);
        if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
        start = end + 1;
    }
    // A trailing "/." or "/" names the folder itself.
    return out.empty() ? "/" : out;
}

std::string CurrentFolder() {
    std::string folder(256, '\0');
    while (!::getcwd(folder.data(), folder.size())) {
        if (errno != ERANGE) return {};
        folder.resize(folder.size() * 2);
    }
    folder.resize(folder.find('\0'));
    return folder;
}

}  // namespace kelvo
