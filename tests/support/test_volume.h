// A volume of its own for a test, mounted like /tmp (mode 1777: every user may
// make files in its top folder, none may touch another's) and removed with
// everything on it at the end of the scope. Mounting needs the superuser; when
// it fails the reason is kept for the test to skip with.
#pragma once

#include <filesystem>
#include <string>

namespace kelvo::test {

enum class VolumeKind {
    Tmpfs,
    // A loop-mounted ext2 image: a disk's file system, where desktop tools
    // (GIO) trash as they would on a USB stick.
    LoopExt2,
};

class TestVolume {
public:
    // Mounted at a new folder `mountPoint` inside `scratch`.
    TestVolume(VolumeKind kind, const std::filesystem::path& scratch);
    ~TestVolume();
    TestVolume(const TestVolume&) = delete;
    TestVolume& operator=(const TestVolume&) = delete;

    // Why it could not be mounted; empty when it is.
    const std::string& Failure() const { return failure_; }
    const std::filesystem::path& Top() const { return top_; }
    // Removes everything on it but what the file system keeps for itself.
    void Empty() const;

private:
    std::filesystem::path top_;
    std::string failure_;
    bool mounted_ = false;
};

}  // namespace kelvo::test
