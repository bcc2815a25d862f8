/*
 * Expands names whose last part holds * or ? with FindFirstFileExW. The folder part, as written,
 * is put in front of each match, and the matches are sorted. A name with no wildcard, or one that
 * matches nothing, passes through unchanged.
 */
#include <windows.h>

#include <algorithm>
#include <string_view>

#include "cli/path_patterns.h"
#include "platform/wide_text.h"
#include "platform/win32_handle.h"

namespace kelvo {

namespace {

// "C:\a\*.bmp" → "C:\a\"; the folder part as the user wrote it.
std::string_view FolderPart(std::string_view name) {
    const auto slash = name.find_last_of("\\/");
    if (slash != std::string_view::npos) return name.substr(0, slash + 1);
    // "C:*.bmp": the current folder of drive C:.
    return name.size() >= 2 && name[1] == ':' ? name.substr(0, 2) : std::string_view();
}

std::vector<std::string> Matches(const std::string& pattern) {
    WIN32_FIND_DATAW found{};
    const TFindHandle find(::FindFirstFileExW(SystemPath(pattern).c_str(), FindExInfoBasic, &found,
                                              FindExSearchNameMatch, nullptr, 0));
    std::vector<std::string> names;
    // A failed search gives no names, so the caller keeps the pattern.
    if (!find.Valid()) return names;
    const std::string folder(FolderPart(pattern));
    do {
        const std::wstring_view name = found.cFileName;
        // The . and .. entries that a folder search returns are skipped.
        if (name == L"." || name == L"..") continue;
        names.push_back(folder + WideToUtf8(name));
    } while (::FindNextFileW(find.Get(), &found));
    // Sorted by the bytes of the UTF-8 names, with no case folding.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::string> ExpandPathPatterns(const std::vector<std::string>& names) {
    std::vector<std::string> expanded;
    for (const std::string& name : names) {
        // Only the last part is tested for wildcards, so "a*\b.bmp" passes as it stands.
        const std::string_view last = std::string_view(name).substr(FolderPart(name).size());
        std::vector<std::string> matches;
        if (last.find_first_of("*?") != std::string_view::npos) matches = Matches(name);
        if (matches.empty()) {
            expanded.push_back(name);
        } else {
            expanded.insert(expanded.end(), matches.begin(), matches.end());
        }
    }
    return expanded;
}

}  // namespace kelvo
