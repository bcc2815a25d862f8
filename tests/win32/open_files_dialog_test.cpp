#include "win32/open_files_dialog.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <ostream>

namespace kelvo {
namespace {

struct AnswerCase {
    const char* name;
    std::wstring answer;  // zero-separated, as the dialog leaves it
    std::vector<std::wstring> files;
    // Test listings name the case, not its bytes.
    friend void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }
};

class ChosenFilesTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ChosenFilesTest, SplitsTheDialogsAnswer) {
    std::wstring answer = GetParam().answer;
    answer.append(2, L'\0');
    EXPECT_EQ(SplitChosenFiles(answer.c_str()), GetParam().files);
}

using Files = std::vector<std::wstring>;

// The whole literal, inner zeros included.
template <std::size_t N>
std::wstring Answer(const wchar_t (&text)[N]) {
    return std::wstring(text, N - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ChosenFilesTest,
    ::testing::Values(AnswerCase{"nothing", L"", Files{}},
                      AnswerCase{"one_file", L"C:\\a b\\\u8D64.bmp", Files{L"C:\\a b\\\u8D64.bmp"}},
                      AnswerCase{"several_in_a_folder",
                                 Answer(L"C:\\a b\0x.bmp\0\u8D64 \u82B1.BMP"),
                                 Files{L"C:\\a b\\x.bmp", L"C:\\a b\\\u8D64 \u82B1.BMP"}},
                      // A drive's root already ends with its separator.
                      AnswerCase{"several_in_a_root", Answer(L"D:\\\0a.bmp\0b.bmp"),
                                 Files{L"D:\\a.bmp", L"D:\\b.bmp"}}),
    [](const auto& test) { return test.param.name; });

// The dialog reads the filter up to two zeros in a row: "ビットマップ (*.bmp)",
// then "*.bmp", then the end.
TEST(BitmapFilterTest, OneDescriptionAndItsPatternEndedByTwoZeros) {
    const std::wstring filter = BitmapFilter();
    const wchar_t* text = filter.c_str();
    EXPECT_EQ(std::wstring(text), L"\u30D3\u30C3\u30C8\u30DE\u30C3\u30D7 (*.bmp)");
    text += std::wcslen(text) + 1;
    EXPECT_EQ(std::wstring(text), L"*.bmp");
    text += std::wcslen(text) + 1;
    EXPECT_EQ(*text, L'\0');
    EXPECT_EQ(text, filter.c_str() + filter.size());
}

}  // namespace
}  // namespace kelvo
