#include "platform/wide_text.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kelvo {
namespace {

struct TextCase {
    const char* name;
    std::string utf8;
    std::wstring wide;
    // Test listings name the case, not its bytes.
    friend void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }
};

class WideTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(WideTextTest, ConvertsBothWays) {
    EXPECT_EQ(Utf8ToWide(GetParam().utf8), GetParam().wide);
    EXPECT_EQ(Utf8ToWideReplacing(GetParam().utf8), GetParam().wide);
    EXPECT_EQ(WideToUtf8(GetParam().wide), GetParam().utf8);
}

// The UTF-8 side is spelled in bytes so that the compiler's own conversion of
// wide literals is checked against it, not used to make both sides.
INSTANTIATE_TEST_SUITE_P(
    Texts, WideTextTest,
    ::testing::Values(TextCase{"empty", "", L""},
                      TextCase{"ascii", "C:\\img\\a b.bmp", L"C:\\img\\a b.bmp"},
                      TextCase{"kana_and_kanji", "\xE8\xB5\xA4\xE3\x81\x84 \xE8\x8A\xB1.bmp",
                               L"\u8D64\u3044 \u82B1.bmp"},
                      TextCase{"fullwidth", "\xEF\xBC\xAD\xEF\xBC\xB3", L"\uFF2D\uFF33"},
                      // Outside the basic plane: a surrogate pair in UTF-16.
                      TextCase{"surrogate_pair", "\xF0\x9F\x8C\xB8.bmp", L"\xD83C\xDF38.bmp"},
                      TextCase{"inner_zero", std::string("a\0b", 3), std::wstring(L"a\0b", 3)}),
    [](const auto& test) { return test.param.name; });

TEST(WideTextInvalidTest, InvalidInputIsNoNameButShowsAsReplacementCharacters) {
    EXPECT_EQ(Utf8ToWide("a\xFF"
                         "b"),
              L"");
    EXPECT_EQ(Utf8ToWideReplacing("a\xFF"
                                  "b"),
              L"a\uFFFD"
              L"b");
    EXPECT_EQ(WideToUtf8(std::wstring(L"a") + wchar_t(0xD800) + L"b"),
              "a\xEF\xBF\xBD"
              "b");
}

}  // namespace
}  // namespace kelvo
