/*
 * Finds path identities on POSIX. It makes lexical keys, takes identities from stat, and builds
 * place keys that pair the containing folder's device and inode with the name. PlaceIdentity
 * follows links at the name, stats the folder, and folds the name's case only when FoldsCase finds
 * that the volume compares names without case.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <cwctype>
#include <filesystem>

#include "platform/path_identity.h"
#include "platform/utf8_path.h"

namespace kelvo {

namespace {

namespace fs = std::filesystem;

// As the kernel follows them before giving up.
constexpr int MaxLinkHops = 40;

std::int64_t Nanoseconds(const timespec& t) {
    // Combines into one count, so 2 s and 5 ns give 2000000005.
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        // A failed open leaves a negative value, which is never closed.
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Volumes that compare names without regard to case: the FAT and NTFS
// families, SMB shares, and folders marked case-insensitive on ext4 or f2fs.
bool FoldsCase(const std::string& folder) {
    const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0) return false;
    struct statfs volume {};
    // fstatfs on the folder's own descriptor reports the volume type that the folder lies on.
    if (::fstatfs(fd.Get(), &volume) == 0) {
        switch (static_cast<unsigned long>(volume.f_type)) {
            case MSDOS_SUPER_MAGIC:
            case 0x2011BAB0UL:  // exFAT
            case 0x5346544EUL:  // NTFS (ntfs-3g and the old driver)
            case 0x7366746EUL:  // ntfs3
            case 0xFF534D42UL:  // CIFS
            case 0xFE534D42UL:  // SMB2
                return true;
            default:
                break;
        }
    }
#ifdef FS_CASEFOLD_FL
    // The flag query is compiled only where the headers define FS_CASEFOLD_FL; if the ioctl fails,
    // the case is taken as not folded.
    int flags = 0;
    if (::ioctl(fd.Get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0)
        return true;
#endif
    return false;
}

// Every letter in lower case; a name that is not UTF-8 stays as it is.
// Folding more than the volume does only makes two names meet that might have
// been kept apart, never the other way.
std::string FoldCase(const std::string& name) {
    // The locale is made once; if C.UTF-8 is unavailable, newlocale gives a zero locale and only
    // ASCII A to Z fold.
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    std::string folded;
    for (std::size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        // Length comes from the lead byte: below 0x80 one byte, from 0xF0 four, from 0xE0 three,
        // otherwise two.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // A stray continuation byte, an overlong lead of 0xC0 or 0xC1, a lead above 0xF4, or a
        // cut-off sequence returns the whole name unchanged.
        if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || i + length > name.size()) return name;
        // The lead keeps its low 7 - length payload bits; "É" (C3 89) decodes to 0xC9, folds to
        // 0xE9, and is written back as C3 A9.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(name[i + k]);
            if ((next & 0xC0) != 0x80) return name;
            code = code << 6 | (next & 0x3F);
        }
        if (utf8 != locale_t{}) {
            code = static_cast<char32_t>(::towlower_l(static_cast<wint_t>(code), utf8));
        } else if (code >= U'A' && code <= U'Z') {
            code += U'a' - U'A';
        }
        if (code < 0x80) {
            folded += static_cast<char>(code);
        } else if (code < 0x800) {
            folded += static_cast<char>(0xC0 | code >> 6);
            folded += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            folded += static_cast<char>(0xE0 | code >> 12);
            folded += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            folded += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            folded += static_cast<char>(0xF0 | code >> 18);
            folded += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            folded += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            folded += static_cast<char>(0x80 | (code & 0x3F));
        }
        i += length;
    }
    return folded;
}

// The path a chain of symbolic links at the name ends at.
fs::path FollowLinks(fs::path path) {
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        std::error_code error;
        // A path that is not a link, or cannot be examined, is where the chain ends.
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error) return path;
        // A relative target is resolved against the folder of the link that holds it.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

}  // namespace

std::string PathIdentity(std::string_view path) {
    // Lexical only, with no case folding here: "a/./b/../c" becomes "a/c".
    return Utf8FromPath(PathFromUtf8(path).lexically_normal());
}

std::int64_t FileClockNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

std::optional<TFileIdentity> FileIdentity(std::string_view path) {
    struct stat status {};
    // stat follows links; any failure, such as a missing file or a denied folder, gives none.
    if (::stat(std::string(path).c_str(), &status) != 0) return std::nullopt;
    return TFileIdentity{static_cast<std::uint64_t>(status.st_dev),
                         static_cast<std::uint64_t>(status.st_ino),
                         static_cast<std::int64_t>(status.st_size), Nanoseconds(status.st_mtim),
                         Nanoseconds(status.st_ctim)};
}

std::optional<std::string> PlaceIdentity(std::string_view path) {
    const fs::path place = FollowLinks(PathFromUtf8(path));
    const std::string name = place.filename().string();
    // A path ending in "/", ".", or ".." names no entry in a folder, so it has no place.
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    // A bare name lies in the current folder.
    const std::string folder = place.has_parent_path() ? place.parent_path().string() : ".";
    const std::optional<TFileIdentity> identity = FileIdentity(folder);
    if (!identity) return std::nullopt;
    // The key reads "volume:inode/name", for example "2049:131073/readme.txt".
    return std::to_string(identity->Volume) + ":" + std::to_string(identity->Number) + "/" +
           (FoldsCase(folder) ? FoldCase(name) : name);
}

}  // namespace kelvo
