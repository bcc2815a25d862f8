// Names outside the ANSI code page through kelvo-convert's own file handling on
// Windows: the folder walk finds them as the user wrote them, the PNG names
// keep them, relative paths hash the same as on Linux, and name lists are read
// as Windows editors write them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/batch_plan.h"
#include "cli/file_collection.h"
#include "cli/name_list.h"
#include "platform/utf8_path.h"
#include "platform/wide_text.h"
#include "tests/cli/windows/wide_named_file.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using namespace std::string_literals;

// Japanese, Korean, Greek and a character beyond the basic plane: no ANSI code
// page holds them all.
const std::string kFolder = "写真 한글";
const std::string kBitmap = "Ελλάδα \xF0\x9F\x98\x80.BMP";

TEST(WindowsFileNames, FolderWalkFindsNamesOutsideTheCodePage) {
    test::TempDir scratch;
    std::filesystem::create_directories(scratch.Path() / PathFromUtf8(kFolder) /
                                        PathFromUtf8("下"));
    const std::string top = scratch.File(kFolder);
    ASSERT_TRUE(test::WriteWideNamedFile(top + "\\" + kBitmap, "x"));
    ASSERT_TRUE(test::WriteWideNamedFile(top + "\\下\\" + kBitmap, "x"));
    ASSERT_TRUE(test::WriteWideNamedFile(top + "\\メモ.txt", "x"));

    TNamedInputs inputs;
    inputs.Arguments = {top};
    inputs.Recursive = true;
    const TCollection found = CollectFiles(inputs);
    ASSERT_EQ(found.Files.size(), 2u);
    EXPECT_TRUE(found.Notes.empty());
    // Sorted as UTF-8 bytes, with the system's separators as the user sees them,
    // and the part below the named folder with "/" as on every system.
    EXPECT_EQ(found.Files[0].Source, top + "\\" + kBitmap);
    EXPECT_EQ(found.Files[0].Relative, kBitmap);
    EXPECT_EQ(found.Files[1].Source, top + "\\下\\" + kBitmap);
    EXPECT_EQ(found.Files[1].Relative, "下/" + kBitmap);
}

// A relative name is as long as the current folder makes it: past the classic
// limit it reaches the system in full under the long-path prefix, as the
// folder walk and every file's opening need.
TEST(WindowsFileNames, LongRelativeNamesReachTheSystemInFull) {
    std::string relative;
    for (int i = 0; i < 6; ++i)
        relative += "長いフォルダの名前_0123456789_abcdefghijklmnopqrstuvwxyz\\";
    relative += "写真.bmp";
    const std::wstring path = SystemPath(relative);
    EXPECT_TRUE(path.starts_with(L"\\\\?\\")) << WideToUtf8(path);
    EXPECT_TRUE(path.ends_with(Utf8ToWide("\\" + relative))) << WideToUtf8(path);
    EXPECT_EQ(SystemPath("a.bmp"), L"a.bmp") << "a short name stays as written";
}

TEST(WindowsFileNames, PngNamesKeepTheNamesAndUseBackslashes) {
    const TSourceFile beside{"C:\\写真\\" + kBitmap, ""};
    EXPECT_EQ(PngNameFor(beside, ""), "C:\\写真\\Ελλάδα \xF0\x9F\x98\x80.png");
    const TSourceFile below{"C:\\写真\\下\\" + kBitmap, "下/" + kBitmap};
    EXPECT_EQ(PngNameFor(below, "D:\\出力 先"), "D:\\出力 先\\下\\Ελλάδα \xF0\x9F\x98\x80.png");
    EXPECT_EQ(PngNameFor(beside, "D:/出力"), "D:\\出力\\Ελλάδα \xF0\x9F\x98\x80.png");
}

struct NameListCase {
    std::string name;
    std::string text;
    char separator;
    std::vector<std::string> names;
};

std::ostream& operator<<(std::ostream& out, const NameListCase& c) {
    return out << c.name;
}

class WindowsNameList : public testing::TestWithParam<NameListCase> {};

TEST_P(WindowsNameList, ReadsNamesAsWindowsEditorsWriteThem) {
    EXPECT_EQ(ReadNames(GetParam().text, GetParam().separator), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, WindowsNameList,
    testing::Values(NameListCase{"lf", "写真 1.bmp\nb.bmp\n", '\n', {"写真 1.bmp", "b.bmp"}},
                    NameListCase{"crlf", "写真 1.bmp\r\nb.bmp\r\n", '\n', {"写真 1.bmp", "b.bmp"}},
                    NameListCase{"crlf_no_last_end", "a.bmp\r\nb.bmp", '\n', {"a.bmp", "b.bmp"}},
                    NameListCase{"byte_order_mark", "\xEF\xBB\xBF写真.bmp\r\n", '\n', {"写真.bmp"}},
                    NameListCase{"mark_only_first",
                                 "\xEF\xBB\xBF"
                                 "a.bmp\n\xEF\xBB\xBF"
                                 "b.bmp\n",
                                 '\n',
                                 {"a.bmp",
                                  "\xEF\xBB\xBF"
                                  "b.bmp"}},
                    NameListCase{"blank_crlf_lines", "\r\n\r\na.bmp\r\n", '\n', {"a.bmp"}},
                    // NUL-separated lists are taken byte for byte but for the mark.
                    NameListCase{"nul", "a.bmp\0写真 b.bmp\0"s, '\0', {"a.bmp", "写真 b.bmp"}}),
    [](const auto& param) { return param.param.name; });

TEST(WindowsNameList, ReadsAFileWithANameOutsideTheCodePage) {
    test::TempDir scratch;
    const std::string list = scratch.File("名前 \xF0\x9F\x98\x80.txt");
    ASSERT_TRUE(test::WriteWideNamedFile(list, "a.bmp\r\n" + kBitmap + "\r\n"));
    EXPECT_EQ(ReadNameFile(list, '\n'), (std::vector<std::string>{"a.bmp", kBitmap}));
}

// What `dir /b > list.txt` writes in a Japanese console: Shift_JIS, which no
// Windows name can be read as. That line fails alone; the others convert.
TEST(WindowsNameList, ALineThatIsNoUtf8FailsAlone) {
    test::TempDir scratch;
    const std::string list = scratch.File("list.txt");
    const std::string shiftJis = "\x8E\xCA\x90\x5E.bmp";  // 写真.bmp
    ASSERT_TRUE(test::WriteWideNamedFile(list, shiftJis + "\r\n" + scratch.File("a.bmp") + "\r\n"));
    TNamedInputs inputs;
    inputs.Listed = ReadNameFile(list, '\n');
    inputs.ListGiven = true;
    const TCollection found = CollectFiles(inputs);
    ASSERT_EQ(found.Files.size(), 1u);
    EXPECT_EQ(found.Files[0].Source, scratch.File("a.bmp"));
    ASSERT_EQ(found.Notes.size(), 1u);
    EXPECT_EQ(found.Notes[0].Name, shiftJis);
    EXPECT_EQ(found.Notes[0].Reason, "名前が UTF-8 のテキストではありません");
    EXPECT_TRUE(found.Notes[0].Failure);
}

}  // namespace
}  // namespace kelvo
