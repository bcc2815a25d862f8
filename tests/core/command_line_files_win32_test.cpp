// Files named on a Windows command line: made absolute from the current folder
// with either slash, drives and network shares kept, names in UTF-8.
#include "core/command_line_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/utf8_path.h"

namespace kelvo {
namespace {

// Either slash is read and backslashes are written; a name starting at the root takes the folder's
// drive or share, "C:g.bmp" on the folder's drive joins the folder while "D:g.bmp" goes to D's
// root, and an empty folder leaves names as given.
TEST(CommandLineFilesWin32, RelativeNamesAreTakenFromTheFolder) {
    struct Case {
        const char* path;
        const char* folder;
        const char* expected;
    };
    const Case cases[] = {
        {"a.bmp", "C:\\Users\\u\\pics", "C:\\Users\\u\\pics\\a.bmp"},
        {"写真 b.BMP", "C:\\Users\\u\\pics", "C:\\Users\\u\\pics\\写真 b.BMP"},
        {".\\sub/./c.bmp", "C:\\pics", "C:\\pics\\sub\\c.bmp"},
        {"..\\d.bmp", "C:\\pics", "C:\\pics\\..\\d.bmp"},
        {"D:\\data\\\\e.bmp", "C:\\pics", "D:\\data\\e.bmp"},
        {"D:/abs/f.bmp", "C:\\pics", "D:\\abs\\f.bmp"},
        {"\\root.bmp", "C:\\pics", "C:\\root.bmp"},
        {"\\root.bmp", "\\\\server\\share\\pics", "\\\\server\\share\\root.bmp"},
        {"C:g.bmp", "C:\\pics", "C:\\pics\\g.bmp"},
        {"D:g.bmp", "C:\\pics", "D:\\g.bmp"},
        {"\\\\server\\share\\h.bmp", "C:\\pics", "\\\\server\\share\\h.bmp"},
        {"i.bmp", "\\\\server\\share", "\\\\server\\share\\i.bmp"},
        {".", "C:\\pics", "C:\\pics"},
        {".", "C:\\", "C:\\"},
        {"a.bmp", "", "a.bmp"},
        {"C:\\x\\a.bmp", "", "C:\\x\\a.bmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AbsoluteFileName(c.path, c.folder), c.expected) << c.path << " in " << c.folder;
}

TEST(CommandLineFilesWin32, CurrentFolderIsTheProcesssOwn) {
    // The folder is compared in UTF-8, the form the other names take.
    EXPECT_EQ(CurrentFolder(), Utf8FromPath(std::filesystem::current_path()));
}

TEST(CommandLineFilesWin32, ProcessArgumentsStartWithTheProgram) {
    const std::vector<std::string> arguments = ProcessArguments();
    ASSERT_FALSE(arguments.empty());
    // The first argument is the program: the test binary's own name must appear in it.
    EXPECT_NE(arguments.front().find("kelvo_core_tests"), std::string::npos);
}

}  // namespace
}  // namespace kelvo
