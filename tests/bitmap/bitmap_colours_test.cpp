// The colours read from a bitmap's rows, for every stored pixel format, against
// colours worked out by hand from the stored bits.
#include "bitmap/bitmap_colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "tests/support/expect_message.h"

namespace kelvo {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

struct ColourCase {
    std::string name;
    TPixelFormat format;
    std::vector<std::uint8_t> stored;  // the row's bytes as the surface stores them
    std::vector<TPaletteEntry> palette;
    std::vector<Rgb> colours;  // one a pixel
};

std::ostream& operator<<(std::ostream& out, const ColourCase& c) {
    return out << c.name;
}

const TPaletteEntry kRed{200, 10, 20, 0}, kTeal{0, 128, 128, 0}, kGrey{77, 77, 77, 0};

const ColourCase kCases[] = {
    // Ten pixels: the second byte is half used, its leftmost pixel first.
    {"OneBitAcrossTwoBytes",
     pf1bit,
     {0b10110000, 0b01000000},
     {kRed, kTeal},
     {{0, 128, 128},
      {200, 10, 20},
      {0, 128, 128},
      {0, 128, 128},
      {200, 10, 20},
      {200, 10, 20},
      {200, 10, 20},
      {200, 10, 20},
      {200, 10, 20},
      {0, 128, 128}}},
    {"OneBitWithoutPalette", pf1bit, {0b10000000}, {}, {{0, 0, 0}, {0, 0, 0}}},
    // High nibble first; index 15 lies past the three entries and shows black.
    {"FourBitOddWidth",
     pf4bit,
     {0x12, 0xF0},
     {kGrey, kRed, kTeal},
     {{200, 10, 20}, {0, 128, 128}, {0, 0, 0}}},
    {"EightBit",
     pf8bit,
     {2, 0, 1},
     {kRed, kTeal, kGrey},
     {{77, 77, 77}, {200, 10, 20}, {0, 128, 128}}},
    // The first index past the entries, and the last one.
    {"EightBitPastAShortPalette",
     pf8bit,
     {1, 2, 255},
     {kRed, kTeal},
     {{0, 128, 128}, {0, 0, 0}, {0, 0, 0}}},
    // 0RRRRRGG GGGBBBBB, little-endian; 16 widens to 132 and the top bit is unused.
    {"FifteenBit",
     pf15bit,
     {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x10, 0x42, 0x00, 0x80, 0x21, 0x04},
     {},
     {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {132, 132, 132}, {0, 0, 0}, {8, 8, 8}}},
    // RRRRRGGG GGGBBBBB: green 32 of 63 widens to 130, 1 to 4.
    {"SixteenBitFiveSixFive",
     pf16bit,
     {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84, 0x21, 0x08},
     {},
     {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {132, 130, 132}, {8, 4, 8}}},
    {"TwentyFourBit", pf24bit, {1, 2, 3, 250, 251, 252}, {}, {{3, 2, 1}, {252, 251, 250}}},
    {"DeviceIsStoredAs24Bit", pfDevice, {1, 2, 3, 250, 251, 252}, {}, {{3, 2, 1}, {252, 251, 250}}},
    // The fourth byte is no alpha: alpha comes from a mask only.
    {"ThirtyTwoBit", pf32bit, {1, 2, 3, 99, 4, 5, 6, 0}, {}, {{3, 2, 1}, {6, 5, 4}}},
};

// A two-row picture, stored bottom row first, whose row 1 holds the case's
// bytes and row 0 other ones.
std::unique_ptr<TBitmap> PictureOf(const ColourCase& c) {
    auto picture = std::make_unique<TBitmap>();
    picture->NewImage(static_cast<int>(c.colours.size()), 2, c.format, true);
    std::fill_n(picture->ScanLine(0), picture->Stride(), 0x5A);
    std::copy(c.stored.begin(), c.stored.end(), picture->ScanLine(1));
    if (!c.palette.empty()) {
        TLogPalette palette;
        palette.palPalEntry = c.palette;
        picture->SetPalette(CreatePalette(palette));
    }
    return picture;
}

constexpr std::uint8_t kUntouched = 0xEE;

class RowColours : public testing::TestWithParam<ColourCase> {};

TEST_P(RowColours, ShowTheStoredColours) {
    const ColourCase& c = GetParam();
    const auto picture = PictureOf(c);
    const std::size_t width = c.colours.size();
    // A byte past the row shows any write beyond it.
    std::vector<std::uint8_t> rgb(width * 3 + 1, kUntouched);
    ReadRowRgb(*picture, 1, rgb);
    for (std::size_t x = 0; x < width; ++x) {
        const Rgb got{rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]};
        EXPECT_EQ(got, c.colours[x]) << "pixel " << x;
    }
    EXPECT_EQ(rgb.back(), kUntouched);
}

TEST_P(RowColours, TakeAlphaFromTheMask) {
    const ColourCase& c = GetParam();
    const auto picture = PictureOf(c);
    const std::size_t width = c.colours.size();
    TBitmap mask;
    mask.NewImage(picture->Width(), 2, pf8bit, false);
    for (std::size_t x = 0; x < width; ++x) mask.ScanLine(1)[x] = static_cast<std::uint8_t>(x * 25);

    std::vector<std::uint8_t> masked(width * 4 + 1, kUntouched);
    std::vector<std::uint8_t> opaque(width * 4 + 1, kUntouched);
    ReadRowRgba(*picture, mask, 1, masked);
    ReadRowRgba(*picture, TBitmap(), 1, opaque);
    for (std::size_t x = 0; x < width; ++x) {
        for (const auto* rgba : {&masked, &opaque}) {
            const Rgb got{(*rgba)[4 * x], (*rgba)[4 * x + 1], (*rgba)[4 * x + 2]};
            EXPECT_EQ(got, c.colours[x]) << "pixel " << x;
        }
        EXPECT_EQ(int{masked[4 * x + 3]}, 255 - static_cast<int>(x) * 25) << "pixel " << x;
        EXPECT_EQ(int{opaque[4 * x + 3]}, 255) << "pixel " << x;
    }
    EXPECT_EQ(masked.back(), kUntouched);
    EXPECT_EQ(opaque.back(), kUntouched);
}

std::string CaseName(const testing::TestParamInfo<ColourCase>& c) {
    return c.param.name;
}

INSTANTIATE_TEST_SUITE_P(Formats, RowColours, testing::ValuesIn(kCases), CaseName);

// Two pixels by two rows.
std::unique_ptr<TBitmap> SmallPicture() {
    auto picture = std::make_unique<TBitmap>();
    picture->NewImage(2, 2, pf24bit, false);
    return picture;
}

TEST(RowColoursRefuse, RowsOutsideThePicture) {
    const auto picture = SmallPicture();
    std::vector<std::uint8_t> rgb(64);
    for (int y : {-1, 2}) {
        EXPECT_THROW_MSG_EQ(ReadRowRgb(*picture, y, rgb), EInvalidGraphicOperation,
                            "スキャンライン のインデックスが範囲を越えました");
    }
}

TEST(RowColoursRefuse, BuffersShorterThanTheRow) {
    const auto picture = SmallPicture();
    std::vector<std::uint8_t> rgb(5), rgba(7);
    EXPECT_THROW(ReadRowRgb(*picture, 0, rgb), std::length_error);
    EXPECT_THROW(ReadRowRgba(*picture, TBitmap(), 0, rgba), std::length_error);
}

TEST(RowColoursRefuse, MasksThatDoNotFitThePicture) {
    const auto picture = SmallPicture();
    std::vector<std::uint8_t> rgba(8);
    TBitmap narrow, wide, notEightBit;
    narrow.NewImage(1, 2, pf8bit, false);
    wide.NewImage(3, 2, pf8bit, false);
    notEightBit.NewImage(2, 2, pf24bit, false);
    for (const TBitmap* mask : {&narrow, &wide, &notEightBit})
        EXPECT_THROW(ReadRowRgba(*picture, *mask, 0, rgba), std::invalid_argument);
}

}  // namespace
}  // namespace kelvo
