// What TReplacingFile asks of each system (replacing_file_posix.cpp,
// replacing_file_win32.cpp); the steps and their order stay in replacing_file.cpp.
#pragma once

#include <string>

namespace kelvo::replacing {

// The target as found before writing, kept for the commit.
struct TTarget {
    std::string file;  // where a chain of symbolic links from the target ends
    bool exists = false;
    int refusal = 0;  // the system's error that forbids writing over it, else 0
    // What the new file takes over from an existing one where the name does
    // not carry it (permission bits and owner).
    unsigned mode = 0;
    unsigned owner = 0;
    unsigned group = 0;
};

TTarget InspectTarget(const std::string& target);
unsigned ProcessId();
// Creates a new empty file at `path`, never opening an existing one; returns 0
// or the system's error.
int CreateNewFile(const std::string& path);
bool AlreadyExists(int error);
// The error a folder gives when we may not add a file to it.
bool FolderRefused(int error);
void RemoveFile(const std::string& path) noexcept;
// Puts the written and flushed temporary in the target's place; returns 0 or
// the system's error, the target untouched then.
int PutInPlace(const std::string& temporary, const TTarget& target);

}  // namespace kelvo::replacing
