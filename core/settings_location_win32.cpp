/*
 * Decides where the settings file goes on Windows. The executable's folder counts as writable when
 * a probe file can be created in it, and the configuration home is APPDATA or else the roaming
 * application data folder. SettingsFileName picks between the two, and CreateSettingsFolder walks
 * the folder path past its root, creating each missing level and stopping at the first failure.
 */
#include "core/settings_location.h"

#include <windows.h>

#include <shlobj.h>

#include "core/file_names.h"
#include "platform/path_delimiters.h"
#include "platform/wide_text.h"
#include "platform/win32_handle.h"

namespace kelvo {

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t name = NameStart(path);
    if (name == 0) return ".";
    // Keeps a lone leading separator and a drive's colon: "C:\a\b.exe" gives "C:\a", "\b.exe"
    // gives "\" and "C:b.exe" gives "C:".
    return path.substr(0, name > 1 && path[name - 1] != ':' ? name - 1 : name);
}

// Trying is the only sure answer: the folder's security, a read-only medium
// and a share's own rules all decide. The probe file goes when it is closed.
bool CanCreateFileIn(const std::string& folder) {
    const std::string probe =
        folder + "\\.kelvo-probe-" + std::to_string(::GetCurrentProcessId()) + ".tmp";
    const TOwnedHandle file(
        ::CreateFileW(SystemPath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return file.Valid();
}

std::string RoamingAppData() {
    wchar_t value[32768];
    // The buffer holds the largest environment value. A returned length at or past its size is the
    // size needed rather than a copy, so that case falls through to the known folder.
    const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", value, std::size(value));
    if (length > 0 && length < std::size(value)) return WideToUtf8({value, length});
    PWSTR known = nullptr;
    std::string folder;
    if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known) == S_OK)
        folder = WideToUtf8(known);
    ::CoTaskMemFree(known);
    return folder;
}

}  // namespace

std::string SettingsFileName(const TSettingsPlaceFacts& facts) {
    if (facts.ExecutableFolderWritable) return ChangeFileExt(facts.ExecutablePath, ".ini");
    std::string file = facts.ConfigHome;
    if (!file.empty() && file.back() != '\\' && file.back() != '/') file += '\\';
    return file + "Kelvo\\kelvo.ini";
}

TSettingsPlaceFacts ProbeSettingsPlace(const std::string& executablePath) {
    TSettingsPlaceFacts facts;
    facts.ExecutablePath = executablePath;
    facts.ExecutableFolderWritable = CanCreateFileIn(FolderOf(executablePath));
    facts.ConfigHome = RoamingAppData();
    return facts;
}

std::string ExecutableFileName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return WideToUtf8(path);
        }
        // A full buffer means the path was cut short, so the buffer doubles and the call repeats.
        path.resize(path.size() * 2);
    }
}

void CreateSettingsFolder(const std::string& settingsFileName) {
    const std::string folder = FolderOf(settingsFileName);
    // Past the root: "C:\" or "\\server\share\".
    std::size_t from = 0;
    if (folder.size() >= 2 && folder[1] == ':') from = 3;
    if (folder.starts_with("\\\\")) {
        // For "\\srv\share\a" the search starts at the separator after "share", so the first part
        // tried is "\\srv\share" and the next is "\\srv\share\a".
        from = folder.find_first_of("\\/", 2);
        from = from == std::string::npos ? folder.size() : folder.find_first_of("\\/", from + 1);
    }
    for (std::size_t end = folder.find_first_of("\\/", from);;
         end = folder.find_first_of("\\/", end + 1)) {
        const std::string part = folder.substr(0, end);
        const std::wstring name = SystemPath(part);
        // An empty part, as with a path starting with a separator, is skipped rather than created.
        if (!part.empty() && ::GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES &&
            !::CreateDirectoryW(name.c_str(), nullptr))
            return;
        if (end == std::string::npos) return;
    }
}

}  // namespace kelvo
