// Files named on the command line: made absolute from the current folder, in
// their order, their bytes untouched.
#include "core/command_line_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "core/batch_driver.h"
#include "tests/core/scripted_host.h"
#include "tests/support/bmp_files.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

// The cases show purely textual joining: "." segments and doubled slashes drop out, but ".." is
// kept where it stands, so "../d.bmp" in /home/u/pics stays /home/u/pics/../d.bmp; an absolute
// name ignores the folder, and a name given as raw bytes keeps those bytes.
TEST(CommandLineFiles, RelativeNamesAreTakenFromTheFolder) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"a.bmp", "/home/u/pics/a.bmp"},
        {"写真 b.BMP", "/home/u/pics/写真 b.BMP"},
        {"./sub/./c.bmp", "/home/u/pics/sub/c.bmp"},
        {"../d.bmp", "/home/u/pics/../d.bmp"},
        {"/data//e.bmp", "/data/e.bmp"},
        {"/abs/f.bmp", "/abs/f.bmp"},
        {".", "/home/u/pics"},
        {"\x83\x65\x83\x58\x83\x67.bmp", "/home/u/pics/\x83\x65\x83\x58\x83\x67.bmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AbsoluteFileName(c.path, "/home/u/pics"), c.expected) << c.path;
    // With "/" as the folder no doubled slash appears: "a.bmp" becomes "/a.bmp".
    EXPECT_EQ(AbsoluteFileName("a.bmp", "/"), "/a.bmp");
}

TEST(CommandLineFiles, EveryArgumentAfterTheProgramInOrder) {
    const char* argv[] = {"kelvo", "b.bmp", "/x/a.BMP", "notes.txt", nullptr};
    // A count of 4 skips argv[0], the program, and keeps the three names after it, whatever their
    // extension, so notes.txt is listed too.
    EXPECT_EQ(CommandLineFiles(4, argv, "/w"),
              (std::vector<std::string>{"/w/b.bmp", "/x/a.BMP", "/w/notes.txt"}));
    // With a count of 1 only the program is there, so nothing is listed.
    EXPECT_TRUE(CommandLineFiles(1, argv, "/w").empty());
}

TEST(CommandLineFiles, CurrentFolderIsTheProcesssOwn) {
    EXPECT_EQ(CurrentFolder(), std::filesystem::current_path().string());
}

// A program started in a folder that has since been removed cannot tell where
// it is: a relative name then fails as that file, and is never taken from "/".
TEST(CommandLineFiles, RelativeNameWithoutACurrentFolderFailsAsThatFile) {
    test::TempDir root;
    test::WriteBmpFile(root.File("a.bmp"), test::MakeTestPicture(4, 4, 1, false), false);
    const std::filesystem::path gone = root.Path() / "gone";
    std::filesystem::create_directory(gone);
    const std::filesystem::path before = std::filesystem::current_path();
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    // Removing the folder the process stands in leaves it with no path to report, so CurrentFolder
    // gives "".
    std::filesystem::remove(gone);
    const std::string folder = CurrentFolder();
    const char* argv[] = {"kelvo", "a.bmp", "/abs/b.bmp", nullptr};
    const std::vector<std::string> files = CommandLineFiles(3, argv, folder);
    test::ScriptedHost host;
    host.answers = {true, false};
    // Only the relative name is run: with no folder it stays "a.bmp" and fails as a missing file.
    RunBatch(host, TConvertOptions{}, {files[0]});
    // The folder is restored before any ASSERT below can return early and strand the process in
    // the removed folder.
    ASSERT_EQ(::chdir(before.c_str()), 0);

    EXPECT_EQ(folder, "");
    EXPECT_EQ(files, (std::vector<std::string>{"a.bmp", "/abs/b.bmp"}));
    ASSERT_EQ(host.log.size(), 4u);
    EXPECT_EQ(host.log[1], "変換失敗#1/1 : a.bmp : ファイル a.bmp は開けません（ファイルまたはフォルダがありません）");
    // Had the name been taken from "/", the PNG would land at /a.png.
    EXPECT_FALSE(std::filesystem::exists("/a.png"));
}

}  // namespace
}  // namespace kelvo
