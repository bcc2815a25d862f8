// Files named on the command line: made absolute from the current folder, in
// their order, their bytes untouched.
#include "core/command_line_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kelvo {
namespace {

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
    EXPECT_EQ(AbsoluteFileName("a.bmp", "/"), "/a.bmp");
}

TEST(CommandLineFiles, EveryArgumentAfterTheProgramInOrder) {
    const char* argv[] = {"kelvo", "b.bmp", "/x/a.BMP", "notes.txt", nullptr};
    EXPECT_EQ(CommandLineFiles(4, argv, "/w"),
              (std::vector<std::string>{"/w/b.bmp", "/x/a.BMP", "/w/notes.txt"}));
    EXPECT_TRUE(CommandLineFiles(1, argv, "/w").empty());
}

TEST(CommandLineFiles, CurrentFolderIsTheProcesssOwn) {
    EXPECT_EQ(CurrentFolder(), std::filesystem::current_path().string());
}

}  // namespace
}  // namespace kelvo
