// UTF-8 and UTF-16 at the Windows boundary, and where text written in pieces
// may be cut without splitting a character.
#include <gtest/gtest.h>

#include <string>

#include "cli/wide_text.h"

namespace kelvo {
namespace {

struct TextCase {
    std::string name;
    std::string utf8;
    std::wstring utf16;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c) {
    return out << c.name;
}

class WideText : public testing::TestWithParam<TextCase> {};

TEST_P(WideText, ConvertsBothWays) {
    const TextCase& c = GetParam();
    EXPECT_EQ(WideFromUtf8(c.utf8), c.utf16);
    EXPECT_EQ(Utf8FromWide(c.utf16), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WideText,
    testing::Values(TextCase{"empty", "", L""}, TextCase{"ascii", "a b.bmp", L"a b.bmp"},
                    TextCase{"japanese", "写真 1.BMP", L"\u5199\u771f 1.BMP"},
                    TextCase{"hangul_greek", "한글 Ελλάδα", L"\ud55c\uae00 \u0395\u03bb\u03bb\u03ac\u03b4\u03b1"},
                    // Outside the basic plane: a surrogate pair in UTF-16.
                    TextCase{"emoji", "\xF0\x9F\x98\x80.bmp", L"\xD83D\xDE00.bmp"},
                    TextCase{"embedded_nul", std::string("a\0b", 3), std::wstring(L"a\0b", 3)}),
    [](const auto& param) { return param.param.name; });

TEST(WideText, IllFormedUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(WideFromUtf8("a\xFF" "b"), L"a\uFFFDb");
}

struct CutCase {
    std::string name;
    std::string bytes;
    std::size_t whole;
};

std::ostream& operator<<(std::ostream& out, const CutCase& c) {
    return out << c.name;
}

class WholeUtf8 : public testing::TestWithParam<CutCase> {};

TEST_P(WholeUtf8, StopsBeforeAnUnfinishedCharacter) {
    EXPECT_EQ(WholeUtf8Length(GetParam().bytes), GetParam().whole);
}

// "あ" is E3 81 82; "😀" is F0 9F 98 80.
INSTANTIATE_TEST_SUITE_P(
    Cuts, WholeUtf8,
    testing::Values(CutCase{"empty", "", 0}, CutCase{"ascii", "abc\n", 4},
                    CutCase{"whole_three_bytes", "a\xE3\x81\x82", 4},
                    CutCase{"three_bytes_lead_only", "a\xE3", 1},
                    CutCase{"three_bytes_two_of_three", "ab\xE3\x81", 2},
                    CutCase{"whole_four_bytes", "\xF0\x9F\x98\x80", 4},
                    CutCase{"four_bytes_three_of_four", "x\xF0\x9F\x98", 1},
                    CutCase{"four_bytes_one_of_four", "xy\xF0", 2},
                    CutCase{"two_bytes_lead_only", "\xC3", 0},
                    // Bytes that start nothing go out as they are, to be replaced.
                    CutCase{"ill_formed_byte", "a\xFF", 2},
                    CutCase{"stray_continuation", "a\x80", 2},
                    CutCase{"continuations_after_whole", "\xE3\x81\x82\x80\x80\x80", 6}),
    [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace kelvo
