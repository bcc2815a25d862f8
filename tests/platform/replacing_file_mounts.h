// A tmpfs of a test's own, mounted over an empty folder for the scope and
// detached after it; for the tests that need a file system's own behaviour
// (read-only, full, without another file system's features). Only root mounts:
// Mounted() is false elsewhere, and the test skips.
#pragma once

#include <string>

#include <sys/mount.h>
#include <sys/stat.h>

namespace kelvo::test {

class ScopedTmpfs {
public:
    // `options` as mount(8) takes them, e.g. "size=256k,mode=0755".
    ScopedTmpfs(const std::string& folder, const std::string& options) : folder_(folder) {
        ::mkdir(folder.c_str(), 0755);
        mounted_ = ::mount("none", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~ScopedTmpfs() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Folder() const { return folder_; }
    bool RemountReadOnly() {
        return ::mount("none", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace kelvo::test
