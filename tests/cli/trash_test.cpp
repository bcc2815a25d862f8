// kelvo-convert --trash: a bitmap whose PNG read back matches goes to the home
// trash in the freedesktop.org layout (files/, info/NAME.trashinfo with its
// escaped original path and deletion time), from where moving it back restores
// it; a bitmap that cannot be trashed, or whose PNG does not match, stays; on a
// volume every user may write to, another user's folder where the trash would
// be is never used.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/cli/picture_checks.h"
#include "tests/cli/program_run.h"
#include "tests/support/png_oracle.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_volume.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using test::Lines;
using test::ProgramRun;
using test::RunKelvoConvert;

// Percent-escapes undone, as a file manager reads the Path key.
std::string Unescape(const std::string& text) {
    // A "%" is decoded only when two characters follow it, so "a%20b" gives "a b", while a "%"
    // among the last two characters is kept as it is.
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            plain += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// YYYY-MM-DDThh:mm:ss
bool IsDeletionDate(const std::string& text) {
    // Each 'd' stands for one digit and every other character must match exactly, so only
    // 19-character text of that shape passes.
    const std::string form = "dddd-dd-ddTdd:dd:dd";
    if (text.size() != form.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i]))
                           : text[i] != form[i])
            return false;
    }
    return true;
}

struct TrashInfo {
    std::string path;  // unescaped
    std::string escapedPath;
    std::string deletionDate;
};

TrashInfo ReadTrashInfo(const fs::path& file) {
    const std::vector<std::string> lines = Lines(test::ReadText(file.string()));
    TrashInfo info;
    // Exactly three lines are expected: the group header, then the Path and DeletionDate keys,
    // whose order is not checked.
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.at(0), "[Trash Info]");
    for (const std::string& line : lines) {
        // A missing key leaves its field empty, which then fails the comparisons in the test.
        if (line.starts_with("Path=")) info.escapedPath = line.substr(5);
        if (line.starts_with("DeletionDate=")) info.deletionDate = line.substr(13);
    }
    info.path = Unescape(info.escapedPath);
    return info;
}

TEST(KelvoConvert, TrashMovesVerifiedBitmapsWhereAFileManagerRestoresThem) {
    test::TempDir dir;
    // A folder name with a space and non-ASCII characters forces percent-escaping in the recorded
    // Path.
    fs::create_directories(dir.Path() / "写真 1");
    const std::vector<std::string> names = {"写真 1/a b.bmp", "a b.bmp", "keep.BMP"};
    std::vector<test::TestPicture> pictures;
    std::vector<std::vector<std::uint8_t>> bytes;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The index is the picture's seed, so each bitmap differs. names[0] and names[1] share the
        // file name "a b.bmp" to force a name collision in the trash, and keep.BMP is never passed
        // to the program.
        pictures.push_back(test::WritePicture(dir.File(names[i]), static_cast<std::uint32_t>(i)));
        bytes.push_back(test::ReadWholeFile(dir.File(names[i])));
    }
    const fs::path trash = dir.Path() / "data/Trash";
    test::RunOptions options;
    // The home trash follows XDG_DATA_HOME, so everything lands in dir/data/Trash.
    options.environment = {"XDG_DATA_HOME=" + dir.File("data")};
    const ProgramRun run =
        RunKelvoConvert({"--trash", "-j1", dir.File(names[0]), dir.File(names[1])}, options);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // Two bitmaps of one name: the second takes another name in the trash.
    const std::string trashNames[] = {"a b.bmp", "a b.2.bmp"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        // Dropping the last four characters (".bmp") and adding ".png" gives the PNG written
        // beside each bitmap.
        test::ExpectPngShows(dir.File(names[i].substr(0, names[i].size() - 4) + ".png"),
                             pictures[i]);
        EXPECT_FALSE(fs::exists(dir.File(names[i])));
        const fs::path trashed = trash / "files" / trashNames[i];
        EXPECT_EQ(test::ReadWholeFile(trashed), bytes[i]);
        const TrashInfo info = ReadTrashInfo(trash / "info" / (trashNames[i] + ".trashinfo"));
        // The recorded path must equal the absolute path with links resolved, hence the comparison
        // against the canonical form of the folder.
        EXPECT_EQ(info.path, fs::canonical(dir.Path()).string() + "/" + names[i]);
        // Only unreserved characters, "/" and "%" may appear, so the space and every byte of the
        // Japanese name must have been escaped.
        EXPECT_EQ(info.escapedPath.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._~%-"),
                  std::string::npos)
            << info.escapedPath;
        EXPECT_TRUE(IsDeletionDate(info.deletionDate)) << info.deletionDate;
        // Restoring is moving back to the recorded path.
        fs::rename(trashed, info.path);
        EXPECT_EQ(test::ReadWholeFile(dir.File(names[i])), bytes[i]);
    }
    EXPECT_TRUE(fs::exists(dir.File("keep.BMP"))) << "a bitmap not named was trashed";
}

TEST(KelvoConvert, TrashKeepsBitmapsItCannotTrashOrVerify) {
    test::TempDir dir;
    const test::TestPicture picture = test::WritePicture(dir.File("a.bmp"), 1);
    const auto bytes = test::ReadWholeFile(dir.File("a.bmp"));
    // "blocker" is a regular file, so blocker/data/Trash cannot be created beneath it and the
    // trash fails with "Not a directory".
    test::WriteBytes(dir.File("blocker"), {'x'});

    test::RunOptions noTrash;
    noTrash.environment = {"XDG_DATA_HOME=" + dir.File("blocker/data")};
    const ProgramRun blocked = RunKelvoConvert({"--trash", dir.File("a.bmp")}, noTrash);
    EXPECT_EQ(blocked.exitStatus, 1);
    EXPECT_EQ(blocked.err, "ごみ箱移動失敗#1/1 : " + dir.File("a.bmp") + " : ごみ箱 " +
                               dir.File("blocker/data/Trash") +
                               " を使えません（Not a directory）\n");
    // The conversion itself counts as a success and only the trashing fails, so the PNG exists
    // while the bitmap stays.
    EXPECT_TRUE(Lines(blocked.out).back().starts_with("成功 1件、失敗 0件、ごみ箱に移せず 1件、"))
        << blocked.out;
    test::ExpectPngShows(dir.File("a.png"), picture);
    EXPECT_EQ(test::ReadWholeFile(dir.File("a.bmp")), bytes);

    // A PNG that does not show the bitmap fails the conversion; the bitmap stays.
    test::WritePicture(dir.File("other.bmp"), 2);
    fs::create_directory(dir.Path() / "wrong");
    // A valid PNG of a different picture (seed 2) is made first, to be swapped in by the shim.
    ASSERT_EQ(RunKelvoConvert({"-o", dir.File("wrong"), dir.File("other.bmp")}).exitStatus, 0);
    test::RunOptions shim;
    // The preloaded rename shim copies wrong/other.png over the output just before it is renamed
    // onto a .png name, so the committed PNG shows the wrong picture. verify_asan_link_order=0
    // stops an ASan-built program from refusing to start because another library is preloaded
    // ahead of its runtime.
    shim.environment = {"XDG_DATA_HOME=" + dir.File("data"),
                        std::string("LD_PRELOAD=") + KELVO_RENAME_SHIM,
                        "KELVO_TEST_SUBSTITUTE_PNG=" + dir.File("wrong/other.png"),
                        "ASAN_OPTIONS=verify_asan_link_order=0"};
    const ProgramRun altered = RunKelvoConvert({"--trash", dir.File("a.bmp")}, shim);
    EXPECT_EQ(altered.exitStatus, 1);
    EXPECT_TRUE(altered.err.starts_with("変換失敗#1/1 : " + dir.File("a.bmp") + " : 検証エラー"))
        << altered.err;
    EXPECT_EQ(test::ReadWholeFile(dir.File("a.bmp")), bytes);
    // A conversion that fails verification must not reach the trash step.
    EXPECT_FALSE(fs::exists(dir.Path() / "data/Trash/files/a.bmp"));
}

TEST(KelvoConvert, TrashKeepsBitmapsOutOfAnotherUsersFolderOnASharedVolume) {
    // chown and changing the user id both need the superuser.
    if (::geteuid() != 0) GTEST_SKIP() << "playing two users needs the superuser";
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is missing";
    test::TempDir scratch;
    // A fresh tmpfs under the scratch folder gives a volume top on which the per-user trash folder
    // can be planted.
    const test::TestVolume volume(test::VolumeKind::Tmpfs, scratch.Path());
    if (!volume.Failure().empty()) GTEST_SKIP() << volume.Failure();
    // The program runs as uid 65534; the planted folder belongs to uid 4242.
    const unsigned user = 65534, attacker = 4242;
    const auto own = [](const fs::path& path, unsigned owner) {
        ASSERT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
    };
    // The program where that user can run it.
    fs::permissions(scratch.Path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    test::RunOptions asUser;
    asUser.executable = (scratch.Path() / "kelvo-convert").string();
    fs::copy_file(KELVO_CONVERT_EXECUTABLE, asUser.executable);
    // setpriv sets the real and effective user and group ids and clears supplementary groups
    // before running the program.
    asUser.prefix = {"setpriv", "--reuid=" + std::to_string(user),
                     "--regid=" + std::to_string(user), "--clear-groups"};
    asUser.environment = {"XDG_DATA_HOME=" + scratch.File("data")};

    const fs::path folder = volume.Top() / "scans";
    fs::create_directory(folder);
    own(folder, user);
    const std::string bitmap = (folder / "a.bmp").string();
    const test::TestPicture picture = test::WritePicture(bitmap, 1);
    own(bitmap, user);
    const auto bytes = test::ReadWholeFile(bitmap);
    // ".Trash-<uid>" at the volume top is the name the freedesktop layout gives a user's trash on
    // that volume; here it is mode 0777 but owned by uid 4242, so using it must be refused.
    const fs::path planted = volume.Top() / (".Trash-" + std::to_string(user));
    fs::create_directory(planted);
    fs::permissions(planted, fs::perms::all);
    own(planted, attacker);

    const ProgramRun run = RunKelvoConvert({"--trash", bitmap}, asUser);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "ごみ箱移動失敗#1/1 : " + bitmap + " : ごみ箱 " + planted.string() +
                           " を使えません（ほかのユーザーのフォルダです）\n");
    test::ExpectPngShows((folder / "a.png").string(), picture);
    EXPECT_EQ(test::ReadWholeFile(bitmap), bytes);
    // Nothing, neither files/ nor info/, may have been created in the planted folder.
    EXPECT_TRUE(fs::is_empty(planted));
}

}  // namespace
}  // namespace kelvo
