/*
 * Tests that palettes copy at most 256 entries and that entry reads stay in bounds, and that
 * FormatText fills %s placeholders from left to right.
 */
#include "platform/palette.h"

#include <gtest/gtest.h>

#include "platform/exceptions.h"

namespace kelvo {
namespace {

TEST(Palette, EntriesAreCopiedWithinBounds) {
    TLogPalette logical;
    for (int i = 0; i < 300; ++i)
        logical.palPalEntry.push_back({static_cast<std::uint8_t>(i), 1, 2, 0});
    const TPaletteHandle palette = CreatePalette(logical);
    EXPECT_EQ(palette->palPalEntry.size(), 256u);  // capped

    TPaletteEntry got[4] = {};
    // Starting at index 254 of 256 entries, only 2 remain, so 2 are copied; got[1] is entry 255,
    // whose red is 255.
    EXPECT_EQ(GetPaletteEntries(palette.get(), 254, 4, got), 2);
    EXPECT_EQ(got[1].peRed, 255);
    EXPECT_EQ(GetPaletteEntries(palette.get(), 256, 1, got), 0);
    EXPECT_EQ(GetPaletteEntries(nullptr, 0, 1, got), 0);
    EXPECT_EQ(GetPaletteEntries(palette.get(), 0, 0, got), 0);
}

TEST(FormatText, ReplacesPlaceholdersInOrder) {
    EXPECT_EQ(FormatText("ファイル %s は開けません", {"a b.bmp"}), "ファイル a b.bmp は開けません");
    EXPECT_EQ(FormatText("%s を %s に", {"X", "Y"}), "X を Y に");
    // A placeholder with no argument left for it stays as written.
    EXPECT_EQ(FormatText("%s and %s", {"only"}), "only and %s");
}

}  // namespace
}  // namespace kelvo
