/*
 * Checks ChooseFormFontFace against sets of installed faces standing for different systems, and
 * checks Scaled's conversion of design pixels to a given DPI.
 */
#include "win32/font_choice.h"

#include <gtest/gtest.h>

#include <ostream>

#include <set>

#include "win32/dpi.h"

namespace kelvo {
namespace {

struct FontCase {
    const char* name;
    std::set<std::wstring> installed;
    std::wstring chosen;
    // Test listings name the case, not its bytes.
    friend void PrintTo(const FontCase& c, std::ostream* out) { *out << c.name; }
};

class FontChoiceTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontChoiceTest, TakesTheFirstInstalledOfThePreferredFaces) {
    // The installed set is only seen through a predicate, so no real fonts are enumerated.
    const auto& installed = GetParam().installed;
    EXPECT_EQ(
        ChooseFormFontFace([&](const std::wstring& face) { return installed.contains(face); }),
        GetParam().chosen);
}

// In newer_windows std::set sorts Meiryo UI before Yu Gothic UI, yet Yu Gothic UI is expected, so
// the function's own preference order decides, not the set's. An empty expectation means none of
// the preferred faces is installed. The last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Systems, FontChoiceTest,
    ::testing::Values(
        FontCase{"japanese_windows",
                 {L"Yu Gothic UI", L"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", L"Meiryo UI"},
                 L"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF"},
        FontCase{"english_name_only", {L"MS PGothic", L"Meiryo UI"}, L"MS PGothic"},
        FontCase{"newer_windows", {L"Segoe UI", L"Meiryo UI", L"Yu Gothic UI"}, L"Yu Gothic UI"},
        FontCase{"older_windows", {L"Tahoma", L"MS UI Gothic"}, L"MS UI Gothic"},
        // The system's message font then.
        FontCase{"no_japanese_font", {L"Tahoma", L"Segoe UI"}, L""}),
    [](const auto& test) { return test.param.name; });

TEST(DpiTest, ScalesDesignPixelsRoundingHalfAwayFromZero) {
    struct {
        int pixels;
        UINT dpi;
        int scaled;
    } const cases[] = {{561, 96, 561},  {561, 144, 842}, {12, 120, 15}, {25, 120, 31},
                       {202, 192, 404}, {-7, 144, -11},  {0, 288, 0}};
    // The streamed values name the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(Scaled(c.pixels, c.dpi), c.scaled) << c.pixels << " at " << c.dpi;
}

}  // namespace
}  // namespace kelvo
