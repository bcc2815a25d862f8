/*
 * Decides where the settings file goes on POSIX systems. ProbeSettingsPlace gathers whether the
 * executable's folder is writable and where the configuration home is, and SettingsFileName turns
 * those facts into a path. CreateSettingsFolder then makes each missing folder on that path from
 * the top down, and stops at the first failure.
 */
#include "core/settings_location.h"

#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_names.h"

namespace kelvo {

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // A bare name lives in the current folder, and "/kelvo" gives "/".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool UnderUsr(std::string_view path) {
    return path.starts_with("/usr/");
}

bool Set(const char* value) {
    return value && *value;
}

}  // namespace

std::string SettingsFileName(const TSettingsPlaceFacts& facts) {
    if (facts.ExecutableFolderWritable && !UnderUsr(facts.ExecutablePath))
        return ChangeFileExt(facts.ExecutablePath, ".ini");
    return facts.ConfigHome + "/kelvo/kelvo.ini";
}

std::string ConfigHomeFrom(const char* xdgConfigHome, const char* home) {
    // A relative XDG_CONFIG_HOME is passed over, so "cfg" with HOME "/home/a/" yields
    // "/home/a/.config".
    if (Set(xdgConfigHome) && xdgConfigHome[0] == '/') return xdgConfigHome;
    std::string base = Set(home) ? home : "";
    if (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/.config";
}

TSettingsPlaceFacts ProbeSettingsPlace(const std::string& executablePath) {
    TSettingsPlaceFacts facts;
    facts.ExecutablePath = executablePath;
    // AT_EACCESS tests with the effective user and group, not the real ones.
    facts.ExecutableFolderWritable =
        ::faccessat(AT_FDCWD, FolderOf(executablePath).c_str(), W_OK, AT_EACCESS) == 0;
    const char* home = std::getenv("HOME");
    if (!Set(home)) {
        if (const passwd* user = ::getpwuid(::geteuid())) home = user->pw_dir;
    }
    facts.ConfigHome = ConfigHomeFrom(std::getenv("XDG_CONFIG_HOME"), home);
    return facts;
}

std::string ExecutableFileName() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    // A result that fills the whole buffer may be cut short, so it counts as unknown.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(length));
    return path;
}

void CreateSettingsFolder(const std::string& settingsFileName) {
    const std::string folder = FolderOf(settingsFileName);
    // The search starts at 1 so the leading "/" is never a part of its own: "/a/b" tries "/a",
    // then "/a/b".
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        struct stat info {};
        if (::stat(part.c_str(), &info) != 0 && ::mkdir(part.c_str(), 0700) != 0) return;
        if (end == std::string::npos) return;
    }
}

}  // namespace kelvo
