// Placement values: writing order, reading with the form's values as defaults,
// and fitting onto a screen of a given size.
#include "core/form_placement_values.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

// The fields are ordered Maximized, Top, Left, Width, Height, matching the order of the keys
// written below.
constexpr TFormPlacement kDesign{false, 114, 202, 561, 363};

TEST(FormPlacementValues, WrittenInOrderAndReadBack) {
    test::TempDir dir;
    TIniFile ini(dir.File("kelvo.ini"));
    WritePlacement(ini, "desktop", {true, -5, 30, 800, 600});
    std::ifstream in(dir.File("kelvo.ini"));
    std::stringstream text;
    text << in.rdbuf();
    // The exact text shows the key order, the section header, and that true is written as 1.
    EXPECT_EQ(text.str(), "[desktop]\nMaximized=1\nTop=-5\nLeft=30\nWidth=800\nHeight=600\n");
    EXPECT_EQ(ReadPlacement(ini, "desktop", kDesign), (TFormPlacement{true, -5, 30, 800, 600}));
}

TEST(FormPlacementValues, MissingOrUnreadableValuesKeepTheFormsOwn) {
    test::TempDir dir;
    TIniFile ini(dir.File("kelvo.ini"));
    EXPECT_EQ(ReadPlacement(ini, "desktop", kDesign), kDesign);
    // The unreadable Top keeps the form's 114 while the readable Width of 700 is taken.
    std::ofstream(dir.File("kelvo.ini")) << "[desktop]\nTop=abc\nWidth=700\nMaximized=0\n";
    EXPECT_EQ(ReadPlacement(ini, "desktop", kDesign), (TFormPlacement{false, 114, 202, 700, 363}));
    // A stored false does not restore a maximized form.
    TFormPlacement maximized = kDesign;
    maximized.Maximized = true;
    EXPECT_TRUE(ReadPlacement(ini, "desktop", maximized).Maximized);
}

// Values no window can take, the extremes of int among them, keep the form's
// own; everything a window can take is kept and fitted as usual.
TEST(FormPlacementValues, ValuesNoWindowCanTakeKeepTheFormsOwn) {
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        const char* stored;
        TFormPlacement read;
        TFormPlacement fitted;  // onto 1920 × 1080
    };
    // A placement with any value outside what a window can take falls back entirely to the form's
    // own. Values from -32768 to 32767 are kept, and fitting then moves Left 32767 of a 32767-wide
    // window to 1920 - 32767 and Top -32768 to 0.
    const Case cases[] = {
        {"Top=-2147483648\nLeft=-2147483648\nWidth=-2147483648\nHeight=-2147483648\n", kDesign,
         kDesign},
        {"Top=2147483647\nLeft=2147483647\nWidth=2147483647\nHeight=2147483647\n", kDesign,
         kDesign},
        {"Width=0\nHeight=-1\n", kDesign, kDesign},
        {"Top=-32768\nLeft=32767\nWidth=32767\nHeight=1\n",
         {false, -32768, 32767, 32767, 1},
         {false, 0, 1920 - 32767, 32767, 1}},
        {"Top=40000\nLeft=-40000\nWidth=40000\nHeight=40000\n", kDesign, kDesign},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::ofstream(dir.File("kelvo.ini")) << "[desktop]\n" << c.stored;
        TFormPlacement placement =
            ReadPlacement(TIniFile(dir.File("kelvo.ini")), "desktop", kDesign);
        EXPECT_EQ(placement, c.read);
        FitToScreen(placement, 1920, 1080);
        EXPECT_EQ(placement, c.fitted);
    }
    // Fitting alone takes any int without overflowing.
    for (const int v : {kMin, kMin + 1, -1, 0, kMax - 1, kMax}) {
        // With kMax, Left plus Width would overflow int. The fitted corner must still stay within
        // the screen.
        TFormPlacement placement{false, v, v, v, v};
        FitToScreen(placement, 1920, 1080);
        EXPECT_LE(placement.Left, 1920) << v;
        EXPECT_LE(placement.Top, 1080) << v;
    }
}

TEST(FormPlacementValues, FitToScreen) {
    struct Case {
        const char* what;
        TFormPlacement stored;
        int left, top;  // after fitting onto 1024 × 768
    };
    // A negative Top or Left becomes 0. A window past the right or bottom edge is moved back so
    // its far edge meets the screen's, which puts a window larger than the screen at a negative
    // position, for example 1024 - 1300 = -276.
    const Case cases[] = {
        {"inside", {false, 114, 202, 561, 363}, 202, 114},
        {"off the right and bottom", {false, 700, 900, 561, 363}, 1024 - 561, 768 - 363},
        {"exactly at the edges", {false, 768 - 363, 1024 - 561, 561, 363}, 1024 - 561, 768 - 363},
        {"negative", {false, -40, -10, 561, 363}, 0, 0},
        {"on a monitor to the left", {false, 100, -1500, 561, 363}, 0, 100},
        {"wider and taller than the screen", {false, 0, 0, 1300, 900}, 1024 - 1300, 768 - 900},
    };
    for (const Case& c : cases) {
        TFormPlacement placement = c.stored;
        FitToScreen(placement, 1024, 768);
        EXPECT_EQ(placement.Left, c.left) << c.what;
        EXPECT_EQ(placement.Top, c.top) << c.what;
        // Fitting only moves the window and never resizes it.
        EXPECT_EQ(placement.Width, c.stored.Width) << c.what;
        EXPECT_EQ(placement.Height, c.stored.Height) << c.what;
    }
}

}  // namespace
}  // namespace kelvo
