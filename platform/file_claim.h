// A hold on a file that others must not replace while its holder relies on it:
// a PNG whose bitmap went to the trash on the strength of it is the picture's
// only copy while the run that trashed it goes on, and a second run writing the
// same name must not put its own over it. On POSIX an advisory shared lock that
// every writer of the program tests; on Windows a handle that shares no delete
// or write access, so that the system itself refuses to replace the file.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/path_identity.h"

namespace kelvo {

class TFileClaim {
public:
    // How many claims a process may hold with room left for its other files;
    // raises the process's own limit of open files as far as it may.
    static std::size_t Room();

    // A claim on the file at `path` when it is still `expected` (unchanged
    // since) and nobody is replacing it; none otherwise.
    static std::optional<TFileClaim> Take(const std::string& path, const TFileIdentity& expected);

    TFileClaim(TFileClaim&&) noexcept;
    TFileClaim& operator=(TFileClaim&&) noexcept;
    ~TFileClaim();

private:
    struct Held;
    explicit TFileClaim(std::unique_ptr<Held> held);
    std::unique_ptr<Held> held_;
};

class TFolderLock;

// Taken by a writer just before it puts a new file at `path`: raises Exception
// (msg::DestinationHeld) when another holds a claim on the file there now.
// While it lives, nobody can take a claim on a file in that folder.
class TReplaceGuard {
public:
    explicit TReplaceGuard(const std::string& path);
    ~TReplaceGuard();
    TReplaceGuard(const TReplaceGuard&) = delete;
    TReplaceGuard& operator=(const TReplaceGuard&) = delete;
    // Lets go before a writer that locks the file itself rewrites it in place.
    void Release();

private:
    std::unique_ptr<TFolderLock> folder_;
    int handle_ = -1;
};

namespace msg {
inline constexpr std::string_view DestinationHeld =
    "変換先 %s は実行中のほかの変換で使われています";
}  // namespace msg

}  // namespace kelvo
