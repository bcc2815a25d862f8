// Where the hand-over channel may live, and who answers on it: a socket in a
// folder that only this user can enter, spoken to only by this user's
// programs. Another local user could otherwise listen in place of the running
// window and receive the names of the files, or block the channel.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace kelvo {

// The channel's socket for one display, or why there is none.
struct THandOverPlace {
    std::string Socket;   // empty when no safe place exists
    std::string Refusal;  // a line for the user saying why, empty when usable
};

// "" when `folder` is, as lstat sees it, a real folder (no link) owned by this
// user with mode exactly 0700; otherwise why it is not.
std::string PrivateFolderProblem(const std::string& folder);

// The folder `runtimeDir` ($XDG_RUNTIME_DIR) when it is set (nullptr when not),
// else `<fallbackParent>/kelvo-<uid>`, made with mode 0700 when missing; in
// either case only when PrivateFolderProblem finds nothing wrong.
THandOverPlace HandOverPlace(const char* runtimeDir, const std::string& fallbackParent,
                             std::string_view display);

// The user of the process at the other end of a connected local socket (for a
// listening one, who listened); nullopt when the system does not say.
std::optional<uid_t> PeerUser(int socket);

namespace msg {
inline constexpr std::string_view HandOverFolderRefused =
    "%s は安全でないため、ほかの Kelvo とのファイルの受け渡しに使いません（%s）";
inline constexpr std::string_view HandOverPeerRefused =
    "%s で待っているのは別のユーザーのプログラムのため、ファイルを渡しません";
inline constexpr std::string_view FolderIsLink = "シンボリックリンクです";
inline constexpr std::string_view FolderIsNoFolder = "フォルダではありません";
inline constexpr std::string_view FolderOfOtherUser = "所有者が別のユーザーです";
inline constexpr std::string_view FolderNotPrivate = "アクセス権が 0700 ではありません";
}  // namespace msg

}  // namespace kelvo
