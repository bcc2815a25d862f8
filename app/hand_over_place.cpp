#include "app/hand_over_place.h"

#include <cerrno>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/exceptions.h"
#include "platform/system_error_text.h"

namespace kelvo {

namespace {

// The display's name as one safe file-name part: ":0" and "wayland-0" alike.
std::string DisplayPart(std::string_view display) {
    std::string part(display);
    for (char& c : part) {
        const bool plain =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!plain) c = '_';
    }
    return part;
}

THandOverPlace Refused(const std::string& folder, std::string_view why) {
    return {{}, FormatText(msg::HandOverFolderRefused, {folder, why})};
}

}  // namespace

std::string PrivateFolderProblem(const std::string& folder) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) return SystemErrorText(errno);
    if (S_ISLNK(status.st_mode)) return std::string(msg::FolderIsLink);
    if (!S_ISDIR(status.st_mode)) return std::string(msg::FolderIsNoFolder);
    if (status.st_uid != ::geteuid()) return std::string(msg::FolderOfOtherUser);
    if ((status.st_mode & 07777) != 0700) return std::string(msg::FolderNotPrivate);
    return {};
}

THandOverPlace HandOverPlace(const char* runtimeDir, const std::string& fallbackParent,
                             std::string_view display) {
    std::string folder;
    if (runtimeDir && *runtimeDir) {
        folder = runtimeDir;
    } else {
        folder = fallbackParent + "/kelvo-" + std::to_string(::geteuid());
        // Made here, it is ours; the mode is set apart from the umask. What was
        // there before is judged by the check below like any other folder.
        if (::mkdir(folder.c_str(), 0700) == 0) ::chmod(folder.c_str(), 0700);
    }
    if (const std::string problem = PrivateFolderProblem(folder); !problem.empty())
        return Refused(folder, problem);
    return {folder + "/kelvo-" + DisplayPart(display), {}};
}

std::optional<uid_t> PeerUser(int socket) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

}  // namespace kelvo
