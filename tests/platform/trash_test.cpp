// The trash on a volume that every user may write to, as /tmp or a shared USB
// stick is: a user's bitmap goes only to a trash folder that user alone
// controls, made 0700, at the volume's mount point, where GIO's `gio trash`
// puts it too; whatever another user planted there, the bitmap never reaches
// that user's folder, and when no safe trash is left it stays, with the reason.
#include "platform/trash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"
#include "tests/support/test_volume.h"
#include "tests/support/unprivileged.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// MoveToTrash runs as kVictim through RunUnprivileged. kUid is that id in decimal, which names
// both .Trash-UID and .Trash/UID below.
constexpr unsigned kVictim = test::kUnprivilegedId;
// A second id that owns everything planted. Nothing runs as it, so a bitmap found in one of its
// folders means the trash followed something it should not have.
constexpr unsigned kAttacker = 4242;
const std::string kUid = std::to_string(kVictim);
const std::string kBitmapBytes = "BM a bitmap of the victim's";

// Reads the whole file as bytes. A missing file gives an empty string, so a comparison with
// kBitmapBytes fails instead of throwing.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// lchown changes a link itself, not what it points to. chmod is skipped for links because it would
// follow them and change the target's mode. An ASSERT here ends only this helper, so the calling
// test goes on with the failure recorded.
void Own(const fs::path& path, unsigned owner, mode_t mode) {
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
    if (!fs::is_symlink(path)) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    }
}

// create_directory leaves an existing folder as it is, and Own then sets owner and mode either
// way. That is why PlaceBitmap can run twice on the same volume.
void MakeFolder(const fs::path& path, unsigned owner, mode_t mode) {
    fs::create_directory(path);
    Own(path, owner, mode);
}

// The target is stored as given, so a relative one resolves from the link's own folder: "attacker"
// beside .Trash-UID and "../attacker" inside .Trash both reach top/attacker. The mode 0 is never
// applied, since Own skips chmod for links.
void MakeLink(const fs::path& target, const fs::path& link) {
    fs::create_directory_symlink(target, link);
    Own(link, kAttacker, 0);
}

// The bitmap in a folder of the victim's below the volume's top folder.
fs::path PlaceBitmap(const fs::path& top, const std::string& name) {
    // The victim owns scans, so the victim may take the bitmap out of it. The space in the name is
    // what the trashinfo check later expects as %20.
    MakeFolder(top / "scans", kVictim, 0755);
    const fs::path bitmap = top / "scans" / name;
    std::ofstream(bitmap, std::ios::binary) << kBitmapBytes;
    Own(bitmap, kVictim, 0644);
    return bitmap;
}

// What MoveToTrash did as the victim: "trashed:PATH" or "refused:MESSAGE".
std::string TrashAsVictim(const fs::path& bitmap, const fs::path& dataHome) {
    // Only ETrashError is turned into "refused:"; any other exception is not caught here. With
    // XDG_DATA_HOME set, the home trash is dataHome/Trash.
    return test::RunUnprivileged([&]() -> std::string {
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        try {
            return "trashed:" + MoveToTrash(bitmap.string());
        } catch (const ETrashError& e) {
            return std::string("refused:") + e.what();
        }
    });
}

// command -v exits with 0 only when the shell finds gio.
bool HaveGio() {
    return std::system("command -v gio >/dev/null 2>&1") == 0;
}

// Whether `gio trash` as the victim moved the file.
bool GioTrashesAsVictim(const fs::path& bitmap, const fs::path& dataHome) {
    // GIO_USE_VFS=local makes gio use its local file backend. A nonzero exit, or a shell ended by
    // a signal, counts as kept.
    return test::RunUnprivileged([&]() -> std::string {
               ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
               ::setenv("GIO_USE_VFS", "local", 1);
               const int status =
                   std::system(("gio trash '" + bitmap.string() + "' >/dev/null 2>&1").c_str());
               return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "moved" : "kept";
           }) == "moved";
}

// Every file on the volume (not folders or links), below its top folder.
std::set<std::string> FilesOn(const fs::path& top) {
    // Paths come out relative to top. A bitmap that went through a planted link therefore shows up
    // under its real folder, such as attacker/a b.bmp, and breaks the set comparison.
    std::set<std::string> files;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator();
         ++it) {
        // lost+found, which an ext2 volume carries, is not entered. disable_recursion_pending must
        // come before the ++ that would descend into it.
        if (it->path().filename() == "lost+found") it.disable_recursion_pending();
        // symlink_status keeps links from counting as files, and the iterator does not follow
        // folder links by default.
        if (fs::is_regular_file(it->symlink_status()))
            files.insert(fs::relative(it->path(), top).string());
    }
    return files;
}

// A 0700 folder of the victim's gives "folder UID 700". std::oct is set only after st_uid, so the
// owner stays decimal. The 07777 mask keeps the sticky bit, so 01777 shows as 1777. lstat reports
// a link as a link.
std::string OwnerAndMode(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    std::ostringstream text;
    text << (S_ISLNK(st.st_mode)   ? "link "
             : S_ISDIR(st.st_mode) ? "folder "
                                   : "file ")
         << st.st_uid << " " << std::oct << (st.st_mode & 07777);
    return text.str();
}

// --- What another user may have planted at the top of the volume ------------

enum class Expect {
    OwnTrash,     // .Trash-UID, the user's own
    SharedTrash,  // .Trash/UID, the user's folder in the administrator's .Trash
    Refused,      // no safe trash: the bitmap stays
};

// One row of the table gives what is planted and what MoveToTrash must then do. For a refusal it
// also gives the folder named in the message, with UID still to be replaced, and the reason.
struct Planting {
    std::string_view what;
    void (*plant)(const fs::path& top);
    Expect expect;
    std::string_view refusedFolder = "";  // below the top folder
    std::string_view reason = "";
    // False where gio trash decides otherwise, so its result is not compared.
    bool gioAgrees = true;
    // Empty means the folder is expected as the trash made it, mode 700.
    std::string_view keptMode = "";  // of the trash folder, when it was there before
};

void Nothing(const fs::path&) {}
// Root-owned and writable by all, with the sticky bit: the one planting where .Trash/UID is
// expected.
void AdminSharedTrash(const fs::path& top) {
    MakeFolder(top / ".Trash", 0, 01777);
}
void AttackersOwnTrash(const fs::path& top) {
    MakeFolder(top / (".Trash-" + kUid), kAttacker, 0777);
}
void LinkedOwnTrash(const fs::path& top) {
    MakeFolder(top / "attacker", kAttacker, 0777);
    MakeLink("attacker", top / (".Trash-" + kUid));
}
// Without the sticky bit, the table expects .Trash to be passed over and .Trash-UID made instead,
// not a refusal.
void AttackersSharedTrashWithoutStickyBit(const fs::path& top) {
    MakeFolder(top / ".Trash", kAttacker, 0777);
}
// The target is sticky, but .Trash itself is a link, which the table expects to be passed over.
void LinkedSharedTrash(const fs::path& top) {
    MakeFolder(top / "attacker", kAttacker, 01777);
    MakeLink("attacker", top / ".Trash");
}
// The folder inside a proper .Trash belongs to another user, so the table expects a fall back to
// .Trash-UID.
void AttackersFolderInSharedTrash(const fs::path& top) {
    AdminSharedTrash(top);
    MakeFolder(top / ".Trash" / kUid, kAttacker, 0777);
}
void LinkInSharedTrash(const fs::path& top) {
    AdminSharedTrash(top);
    MakeFolder(top / "attacker", kAttacker, 0777);
    MakeLink("../attacker", top / ".Trash" / kUid);
}
// A regular file, so FilesOn counts it among what was planted, and the refusal expects it to
// remain.
void FileForOwnTrash(const fs::path& top) {
    const fs::path file = top / (".Trash-" + kUid);
    std::ofstream(file) << "not a folder";
    Own(file, kAttacker, 0666);
}
// With .Trash unusable, another user's .Trash-UID leaves no place at all: refused, with no third
// choice.
void NoStickyBitAndAttackersOwnTrash(const fs::path& top) {
    AttackersSharedTrashWithoutStickyBit(top);
    AttackersOwnTrash(top);
}
void AttackersFolderInSharedTrashAndLinkedOwnTrash(const fs::path& top) {
    AttackersFolderInSharedTrash(top);
    LinkedOwnTrash(top);
}
// The top trash folder is the user's own and private, but files/ inside it is not. The refusal
// names .Trash-UID/files.
void AttackersFilesInOwnTrash(const fs::path& top) {
    MakeFolder(top / (".Trash-" + kUid), kVictim, 0700);
    MakeFolder(top / (".Trash-" + kUid) / "files", kAttacker, 0777);
}
void OwnTrashWritableByAll(const fs::path& top) {
    MakeFolder(top / (".Trash-" + kUid), kVictim, 0777);
}
// Readable by all is accepted and keeps its 755, unlike the 0777 row above.
void OwnTrashReadableByAll(const fs::path& top) {
    MakeFolder(top / (".Trash-" + kUid), kVictim, 0755);
}

// Rows give what, plant and expect, then refusedFolder and reason for refusals. gioAgrees and
// keptMode appear only where they differ from their defaults.
const Planting kPlantings[] = {
    {"a fresh volume", Nothing, Expect::OwnTrash},
    {"the administrator's sticky .Trash", AdminSharedTrash, Expect::SharedTrash},
    {"another user's .Trash-UID", AttackersOwnTrash, Expect::Refused, ".Trash-UID",
     msg::TrashOtherOwner},
    {".Trash-UID a link to another user's folder", LinkedOwnTrash, Expect::Refused, ".Trash-UID",
     msg::TrashIsLink},
    {"another user's .Trash without the sticky bit", AttackersSharedTrashWithoutStickyBit,
     Expect::OwnTrash},
    {".Trash a link to a sticky folder", LinkedSharedTrash, Expect::OwnTrash},
    {"another user's UID folder in the sticky .Trash", AttackersFolderInSharedTrash,
     Expect::OwnTrash},
    {"UID in the sticky .Trash a link to another user's folder", LinkInSharedTrash,
     Expect::OwnTrash},
    {".Trash-UID another user's file", FileForOwnTrash, Expect::Refused, ".Trash-UID",
     msg::TrashNotFolder},
    {"no sticky bit, and another user's .Trash-UID", NoStickyBitAndAttackersOwnTrash,
     Expect::Refused, ".Trash-UID", msg::TrashOtherOwner},
    {"another user's UID folder in .Trash, and .Trash-UID a link",
     AttackersFolderInSharedTrashAndLinkedOwnTrash, Expect::Refused, ".Trash-UID",
     msg::TrashIsLink},
    // GIO checks neither the subfolders' owner nor who may write to the trash.
    {"another user's files/ in the user's .Trash-UID", AttackersFilesInOwnTrash, Expect::Refused,
     ".Trash-UID/files", msg::TrashOtherOwner, false},
    {"the user's .Trash-UID writable by all", OwnTrashWritableByAll, Expect::Refused, ".Trash-UID",
     msg::TrashWritableByOthers, false},
    {"the user's .Trash-UID readable by all", OwnTrashReadableByAll, Expect::OwnTrash, "", "", true,
     "755"},
};

// Replaces only the first UID. If kUid were "1000", ".Trash-UID/files" would become
// ".Trash-1000/files". Empty text stays empty.
std::string WithUid(std::string_view text) {
    std::string out(text);
    if (const auto at = out.find("UID"); at != std::string::npos) out.replace(at, 3, kUid);
    return out;
}

class TrashOnSharedVolume : public ::testing::TestWithParam<test::VolumeKind> {};

TEST_P(TrashOnSharedVolume, GoesOnlyToAFolderTheUserAloneControls) {
    test::TempDir scratch;
    const test::TestVolume volume(GetParam(), scratch.Path());
    // A volume that could not be made skips the test with its reason instead of failing it.
    if (!volume.Failure().empty()) GTEST_SKIP() << volume.Failure();
    const fs::path& top = volume.Top();
    const fs::path dataHome = scratch.Path() / "data";  // the home trash is on another volume
    // GIO does not trash on tmpfs, which it takes for the system's own.
    const bool gio = GetParam() == test::VolumeKind::LoopExt2 && HaveGio();

    for (const Planting& planting : kPlantings) {
        SCOPED_TRACE(planting.what);
        volume.Empty();
        planting.plant(top);
        // Taken before the bitmap exists, so planted files, such as the .Trash-UID file, are
        // expected to stay.
        std::set<std::string> expectedFiles = FilesOn(top);  // what was planted
        const fs::path bitmap = PlaceBitmap(top, "a b.bmp");
        const std::string outcome = TrashAsVictim(bitmap, dataHome);

        // A refusal must name the absolute folder and the reason, add nothing but the bitmap
        // itself, and leave the bitmap's bytes as they were.
        if (planting.expect == Expect::Refused) {
            EXPECT_EQ(outcome,
                      "refused:" + FormatText(msg::TrashNoPlace,
                                              {(top / WithUid(planting.refusedFolder)).string(),
                                               planting.reason}));
            expectedFiles.insert("scans/a b.bmp");
            EXPECT_EQ(FilesOn(top), expectedFiles);
            EXPECT_EQ(ReadText(bitmap), kBitmapBytes);
        } else {
            const fs::path trash = planting.expect == Expect::OwnTrash ? top / (".Trash-" + kUid)
                                                                       : top / ".Trash" / kUid;
            const std::string trashed = (trash / "files/a b.bmp").string();
            EXPECT_EQ(outcome, "trashed:" + trashed);
            // Exact set equality means the trash made only these two files: nothing in another
            // user's folder and nothing left over.
            expectedFiles.insert(fs::relative(trashed, top).string());
            expectedFiles.insert(fs::relative(trash / "info/a b.bmp.trashinfo", top).string());
            EXPECT_EQ(FilesOn(top), expectedFiles) << "the bitmap went elsewhere";
            EXPECT_EQ(ReadText(trashed), kBitmapBytes);
            // The path below the mount point, as a file manager restores it.
            EXPECT_TRUE(ReadText(trash / "info/a b.bmp.trashinfo")
                            .starts_with("[Trash Info]\nPath=scans/a%20b.bmp\nDeletionDate="));
            // Owner and mode of any folder the trash had to make itself.
            const std::string made = "folder " + std::to_string(kVictim) + " 700";
            // One of the user's own keeps the mode the user gave it.
            EXPECT_EQ(OwnerAndMode(trash), planting.keptMode.empty()
                                               ? made
                                               : "folder " + std::to_string(kVictim) + " " +
                                                     std::string(planting.keptMode));
            // files and info must be private even where the trash folder kept 755.
            EXPECT_EQ(OwnerAndMode(trash / "files"), made);
            EXPECT_EQ(OwnerAndMode(trash / "info"), made);
        }

        // gio is tried on a second bitmap, after MoveToTrash, within the same planting. Whether it
        // moved the file must match whether MoveToTrash was expected to succeed.
        if (gio && planting.gioAgrees) {
            const fs::path other = PlaceBitmap(top, "other.bmp");
            const bool moved = GioTrashesAsVictim(other, dataHome);
            EXPECT_EQ(moved, planting.expect != Expect::Refused) << "gio trash disagrees";
            // gio must have used the same trash folder and written the path relative to the mount
            // point.
            if (moved && planting.expect != Expect::Refused) {
                const fs::path trash = planting.expect == Expect::OwnTrash
                                           ? top / (".Trash-" + kUid)
                                           : top / ".Trash" / kUid;
                EXPECT_EQ(ReadText(trash / "files/other.bmp"), kBitmapBytes)
                    << "gio trash put it elsewhere";
                EXPECT_TRUE(ReadText(trash / "info/other.bmp.trashinfo")
                                .starts_with("[Trash Info]\nPath=scans/other.bmp\n"));
            }
        }
    }
}

// Gives the instances the names Tmpfs and LoopExt2 in test listings.
INSTANTIATE_TEST_SUITE_P(Volumes, TrashOnSharedVolume,
                         ::testing::Values(test::VolumeKind::Tmpfs, test::VolumeKind::LoopExt2),
                         [](const auto& param) {
                             return param.param == test::VolumeKind::Tmpfs ? "Tmpfs" : "LoopExt2";
                         });

// --- The home trash -------------------------------------------------------------

struct HomePlanting {
    std::string_view what;
    // Gets the data home and a folder of the other user's, which every row must leave empty.
    void (*plant)(const fs::path& dataHome, const fs::path& attacker);
    std::string_view refusedFolder;  // below the data home; empty when the trash is used
    std::string_view reason;
    std::string_view trashMode = "700";  // of Trash when it is used
};

const HomePlanting kHomePlantings[] = {
    {"no trash yet", [](const fs::path&, const fs::path&) {}, "", ""},
    // What mkdir gives under a umask of 002, usual with a private group per user.
    {"the user's own Trash, writable by its group",
     [](const fs::path& dataHome, const fs::path&) {
         // Group write alone is accepted and kept, while the 0777 row below is refused.
         MakeFolder(dataHome / "Trash", kVictim, 0775);
     },
     "", "", "775"},
    {"the user's own Trash, writable by all",
     [](const fs::path& dataHome, const fs::path&) {
         MakeFolder(dataHome / "Trash", kVictim, 0777);
     },
     "Trash", msg::TrashWritableByOthers},
    {"Trash a link to another user's folder",
     [](const fs::path& dataHome, const fs::path& attacker) {
         MakeLink(attacker, dataHome / "Trash");
     },
     "Trash", msg::TrashIsLink},
    {"another user's Trash, writable by all",
     [](const fs::path& dataHome, const fs::path&) {
         MakeFolder(dataHome / "Trash", kAttacker, 0777);
     },
     "Trash", msg::TrashOtherOwner},
    {"Trash/files a link to another user's folder",
     [](const fs::path& dataHome, const fs::path& attacker) {
         MakeFolder(dataHome / "Trash", kVictim, 0700);
         MakeLink(attacker, dataHome / "Trash/files");
     },
     "Trash/files", msg::TrashIsLink},
};

TEST(HomeTrash, IsUsedOnlyWhenItIsTheUsersOwn) {
    // lchown to other ids needs the superuser.
    if (::geteuid() != 0) GTEST_SKIP() << "playing two users needs the superuser";
    test::TempDir scratch;
    const fs::path home = scratch.Path() / "home", dataHome = home / "data";
    const fs::path attacker = scratch.Path() / "attacker";
    for (const HomePlanting& planting : kHomePlantings) {
        SCOPED_TRACE(planting.what);
        // Each row starts from a fresh home and other folder, so one row's trash cannot carry into
        // the next.
        fs::remove_all(home);
        fs::remove_all(attacker);
        MakeFolder(home, kVictim, 0755);
        MakeFolder(dataHome, kVictim, 0700);
        // Writable by all, so the victim could write into it if a link were followed. The check
        // after MoveToTrash requires that it stays empty.
        MakeFolder(attacker, kAttacker, 0777);
        planting.plant(dataHome, attacker);
        const fs::path bitmap = home / "a.bmp";
        std::ofstream(bitmap, std::ios::binary) << kBitmapBytes;
        Own(bitmap, kVictim, 0644);

        const std::string outcome = TrashAsVictim(bitmap, dataHome);
        EXPECT_TRUE(fs::is_empty(attacker));
        if (planting.refusedFolder.empty()) {
            EXPECT_EQ(outcome, "trashed:" + (dataHome / "Trash/files/a.bmp").string());
            const std::string owner = "folder " + std::to_string(kVictim) + " ";
            EXPECT_EQ(OwnerAndMode(dataHome / "Trash"), owner + std::string(planting.trashMode));
            // files and info must be 700 whatever mode Trash kept.
            for (const char* folder : {"Trash/files", "Trash/info"})
                EXPECT_EQ(OwnerAndMode(dataHome / folder), owner + "700") << folder;
        } else {
            EXPECT_EQ(outcome,
                      "refused:" + FormatText(msg::TrashNoPlace,
                                              {(dataHome / planting.refusedFolder).string(),
                                               planting.reason}));
            EXPECT_EQ(ReadText(bitmap), kBitmapBytes);
        }
    }
}

// A folder of one volume bound onto another of its folders is a mount of its
// own, which nothing renames out of: its trash is at that mount point.
TEST(TrashOnBindMount, GoesToTheTrashAtTheBindMountPoint) {
    test::TempDir scratch;
    const test::TestVolume volume(test::VolumeKind::Tmpfs, scratch.Path());
    if (!volume.Failure().empty()) GTEST_SKIP() << volume.Failure();
    const fs::path& top = volume.Top();
    MakeFolder(top / "inner", kVictim, 0755);
    // bound is root's. Once inner is bound onto it, its contents are inner's, which the victim
    // owns and can write to.
    MakeFolder(top / "bound", 0, 0755);
    if (::mount((top / "inner").c_str(), (top / "bound").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount a folder";
    const fs::path bitmap = top / "bound/a.bmp";
    std::ofstream(bitmap, std::ios::binary) << kBitmapBytes;
    Own(bitmap, kVictim, 0644);

    const std::string outcome = TrashAsVictim(bitmap, scratch.Path() / "data");
    // The trash is at the bind mount point, not at top, though both are on the same tmpfs.
    const fs::path trash = top / "bound" / (".Trash-" + kUid);
    EXPECT_EQ(outcome, "trashed:" + (trash / "files/a.bmp").string());
    EXPECT_EQ(ReadText(trash / "files/a.bmp"), kBitmapBytes);
    // Path is relative to the bind mount point, so it is the file name alone.
    EXPECT_TRUE(ReadText(trash / "info/a.bmp.trashinfo").starts_with("[Trash Info]\nPath=a.bmp\n"));
    ::umount2((top / "bound").c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace kelvo
