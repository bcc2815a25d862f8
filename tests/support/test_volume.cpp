/*
 * Mounts a tmpfs or a loop-mounted ext2 image under a scratch folder, keeping a reason instead
 * when it cannot, and unmounts at destruction. Empty clears the volume between uses while the
 * mount stays.
 */
#include "tests/support/test_volume.h"

#include <cstdlib>
#include <system_error>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::test {

namespace fs = std::filesystem;

namespace {

bool Run(const std::string& command) {
    // Output is discarded; success means the command exited with status zero.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

TestVolume::TestVolume(VolumeKind kind, const fs::path& scratch) : top_(scratch / "volume") {
    if (::geteuid() != 0) {
        failure_ = "mounting a volume needs the superuser";
        return;
    }
    fs::create_directory(top_);
    if (kind == VolumeKind::Tmpfs) {
        // mode=1777 gives the root folder the sticky, world-writable mode; size caps it at 16 MiB.
        mounted_ = ::mount("kelvo-test", top_.c_str(), "tmpfs", 0, "mode=1777,size=16m") == 0;
    } else {
        const fs::path image = scratch / "volume.img";
        // `&&` stops at the first failing step, so mounted_ is true only when the image was
        // created, formatted and mounted.
        mounted_ = Run("truncate -s 8M '" + image.string() + "'") &&
                   Run("mkfs.ext2 -q -F '" + image.string() + "'") &&
                   Run("mount -o loop '" + image.string() + "' '" + top_.string() + "'");
        // Gives the ext2 root the same 1777 mode the tmpfs gets from its option.
        if (mounted_ && ::chmod(top_.c_str(), 01777) != 0) failure_ = "cannot open the volume";
    }
    if (!mounted_) failure_ = "cannot mount a volume at " + top_.string();
}

void TestVolume::Empty() const {
    for (const fs::directory_entry& entry : fs::directory_iterator(top_)) {
        // lost+found is made by mkfs.ext2 and belongs to the file system, so it stays.
        if (entry.path().filename() != "lost+found") fs::remove_all(entry.path());
    }
}

TestVolume::~TestVolume() {
    if (!mounted_) return;
    // If a plain unmount fails, for instance while something is busy on it, MNT_DETACH detaches it
    // lazily.
    if (::umount2(top_.c_str(), 0) != 0) ::umount2(top_.c_str(), MNT_DETACH);
}

}  // namespace kelvo::test
