// What TReplacingFile asks of each system (replacing_file_posix.cpp,
// replacing_file_win32.cpp); the steps and their order stay in replacing_file.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvo {
class TRewriteBackup;
}

namespace kelvo::replacing {

// The target as found before writing, kept for the commit.
struct TTarget {
    std::string file;  // where a chain of symbolic links from the target ends
    bool exists = false;
    int refusal = 0;  // the system's error that forbids writing over it, else 0
    // What the new file takes over from an existing one where the name does
    // not carry it (permission bits and owner; the attributes on Windows).
    unsigned mode = 0;
    unsigned owner = 0;
    unsigned group = 0;
};

// Follows a link at the target's name only where the system itself would
// follow one planted by another user (kForeignLink otherwise).
TTarget InspectTarget(const std::string& target);

// A temporary file without a name, in `folder` ("" for the current one), open
// for reading and writing; returns 0 or the system's error.
int CreateNamelessFile(const std::string& folder, std::intptr_t& handle);
// The error of a file system (or a system) that makes no nameless files.
bool NamelessUnsupported(int error);
// The name by which an open nameless file is reached while it has none.
std::string NamelessPath(std::intptr_t handle);
// Gives the nameless file the new name `path`; 0 or the system's error.
int LinkNameless(std::intptr_t handle, const std::string& path);

// Creates a new empty temporary at `path`, never opening an existing one, and
// leaves it open and held against other writers (and against orphan removal);
// returns 0 or the system's error.
int CreateNewFile(const std::string& path, std::intptr_t& handle);
bool AlreadyExists(int error);
// The error a folder gives when we may not add a file to it.
bool FolderRefused(int error);
void RemoveFile(const std::string& path) noexcept;
// Puts the written and flushed temporary in the target's place; returns 0 or
// the system's error, the target untouched then.
int PutInPlace(const std::string& temporary, const TTarget& target);

// The names in `folder` ("" for the current one) that start with `prefix` and
// end with `suffix`.
std::vector<std::string> NamesIn(const std::string& folder, const std::string& prefix,
                                 const std::string& suffix);
// Removes a temporary that no process holds; a held one stays.
void RemoveUnlessHeld(const std::string& path) noexcept;

// Writes `size` bytes over the existing file `file` in place: its new length
// is reserved first and the file truncated only after the content is written,
// so a full disk leaves it as it was. When `backup` is given, the old content
// is kept there until the new one is on disk, and stop signals wait for it.
// Returns 0 or the system's error; on an error the old content is put back
// where that can be done.
int RewriteInPlace(const std::string& file, const void* content, std::size_t size,
                   TRewriteBackup* backup);

}  // namespace kelvo::replacing
