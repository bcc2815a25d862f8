/*
 * Turns names from the Windows command line into absolute, backslash-separated paths. Root splits
 * a path into a root (a drive, or the network prefix) and the rest, taking the drive or share from
 * the folder where the path lacks one. AbsoluteFileName then rejoins the rest's parts, dropping
 * empty and "." ones. The file also reads the current folder and the process's arguments from
 * their UTF-16 forms as UTF-8.
 */
#include <windows.h>

#include <shellapi.h>

#include <memory>

#include "core/command_line_files.h"
#include "platform/wide_text.h"

namespace kelvo {

namespace {

bool IsSlash(char c) {
    return c == '\\' || c == '/';
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool HasDrive(std::string_view path) {
    return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

bool SameDrive(std::string_view a, std::string_view b) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return HasDrive(a) && HasDrive(b) && upper(a[0]) == upper(b[0]);
}

// The root a path starts from ("C:", or "\\" for a network name) and the rest
// below it.
struct TRooted {
    std::string root;
    std::string rest;
};

// Checks the forms in order: network name, drive with a slash, drive-relative, rooted without a
// drive, and plain relative. For "d:x.bmp" with folder "D:\work", the folder's own split gives
// root "D:" and rest "work", and the rest becomes "work\x.bmp".
TRooted Root(std::string_view path, std::string_view folder) {
    if (path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1]))
        return {"\\\\", std::string(path.substr(2))};
    if (HasDrive(path) && path.size() >= 3 && IsSlash(path[2]))
        return {std::string(path.substr(0, 2)), std::string(path.substr(3))};
    if (HasDrive(path)) {
        if (SameDrive(path, folder)) {
            TRooted base = Root(folder, {});
            base.rest += '\\';
            base.rest += path.substr(2);
            return base;
        }
        return {std::string(path.substr(0, 2)), std::string(path.substr(2))};
    }
    const TRooted base = Root(folder, {});
    if (!path.empty() && IsSlash(path[0])) {
        // From the root of the folder's drive, or of its network share.
        if (base.root != "\\\\") return {base.root, std::string(path)};
        // Keeps the server and share names from the folder's rest: "srv\share\dir" gives
        // "srv\share", and the rooted path is appended to that, as in "srv\share\a.bmp".
        std::string share;
        int parts = 0;
        for (std::size_t i = 0; i < base.rest.size() && parts < 2; ++i) {
            if (IsSlash(base.rest[i])) {
                if (!share.empty() && !IsSlash(share.back())) ++parts;
                if (parts == 2) break;
            }
            share += base.rest[i];
        }
        return {base.root, share + std::string(path)};
    }
    return {base.root, base.rest + '\\' + std::string(path)};
}

}  // namespace

std::string AbsoluteFileName(std::string_view path, std::string_view folder) {
    const bool absolute = (path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1])) ||
                          (HasDrive(path) && path.size() >= 3 && IsSlash(path[2]));
    // Only the two forms Root can split without a folder count as absolute; with no folder, any
    // other path comes back unchanged.
    if (folder.empty() && !absolute) return std::string(path);
    const TRooted rooted = Root(path, folder);
    std::string out = rooted.root;
    const bool network = out == "\\\\";
    std::size_t start = 0;
    bool first = true;
    // The <= lets the text after the last separator be examined too; an empty rest goes round once
    // and adds nothing.
    while (start <= rooted.rest.size()) {
        std::size_t end = rooted.rest.find_first_of("\\/", start);
        if (end == std::string::npos) end = rooted.rest.size();
        const std::string_view part(rooted.rest.data() + start, end - start);
        if (!part.empty() && part != ".") {
            // The network root already ends in two backslashes, so its first part, the server
            // name, is joined without another.
            if (!(network && first)) out += '\\';
            out += part;
            first = false;
        }
        start = end + 1;
    }
    // A drive's root keeps its backslash: "C:" alone names a current folder.
    if (!network && first) out += '\\';
    return out;
}

std::string CurrentFolder() {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return {};
    std::wstring folder(size, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(size, folder.data());
    // A length at or above the buffer size means the buffer was too small, as when the folder
    // changed between the two calls; the folder is then reported as unknown.
    if (length == 0 || length >= size) return {};
    folder.resize(length);
    return WideToUtf8(folder);
}

std::vector<std::string> ProcessArguments() {
    int count = 0;
    // The array is released with LocalFree when it leaves scope, on the early return as well.
    const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> arguments(
        ::CommandLineToArgvW(::GetCommandLineW(), &count), &::LocalFree);
    std::vector<std::string> out;
    if (!arguments) return out;
    for (int i = 0; i < count; ++i) out.push_back(WideToUtf8(arguments.get()[i]));
    return out;
}

}  // namespace kelvo
