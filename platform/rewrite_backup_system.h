// What TRewriteBackup asks of each system (rewrite_backup_posix.cpp,
// rewrite_backup_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvo::backup {

// The user's folders for copies that exist and no other user may enter, the
// preferred one first.
std::vector<std::string> CacheFolders();
// The preferred such folder, made when missing; empty, with `error` set, when
// none can be had.
std::string MakeCacheFolder(int& error);
// Creates the new file `path` with `content`, on disk when it returns; when
// `held` is given the file stays open in it, held against removal. 0 or the
// system's error.
int WriteNewFile(const std::string& path, const void* content, std::size_t size,
                 std::intptr_t* held);
void Release(std::intptr_t held) noexcept;
// True while a process holds the file open as WriteNewFile does.
bool Held(const std::string& path);
// The path from the root, so that a later start in another folder finds it.
std::string AbsolutePath(const std::string& path);
// The whole content of a file; false when it cannot be read.
bool ReadWhole(const std::string& path, std::string& content);

}  // namespace kelvo::backup
