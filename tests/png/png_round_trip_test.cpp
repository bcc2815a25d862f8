// Every output of the writer read back by the reader: the same pixels,
// palette, mask and ancillary values, over every case and size of the
// writer's own table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_stream.h"
#include "png/png_colors.h"
#include "png/png_read_stream.h"
#include "png/png_write_stream.h"
#include "tests/png/writer_cases.h"
#include "tests/support/bitmap_pictures.h"
#include "tests/support/bitmap_rows.h"

namespace kelvo {
namespace {

using test::Case;

// The writer is told not to use the current time, so this fixed stamp is what the reader must
// return; only its year and second are compared in ExpectAncillary.
const TPNGTime kTime{2021, 7, 14, 9, 30, 59};
const TPNGChromaticities kChromaticities{31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
const TPNGGIFControl kGif{2, 1, 0, 50};
// All three channels are equal, so grey cases can use the same value for both background and
// transparency and read it back as a grey level.
constexpr TColor kGreyColour = 0x888888;

// True when the case's pictures carry palette indexes: 8 bits or fewer, written as colour. Grey
// cases at those depths are not indexed.
bool Indexed(const Case& c) {
    return c.bits <= 8 && !c.grey;
}

// A grey the writer stores at the picture's grey depth, as the reader shows it.
TColor GreyReadBack(int bits, TColor colour) {
    // The grey level is scaled back to 8 bits: a 1-bit level is multiplied by 255 and a 4-bit
    // level by 17, so 15 at four bits gives 255. Deeper levels are kept as they are.
    const std::int32_t level = GrayLevelOf(bits, colour);
    const std::int32_t grey = bits == 1 ? level * 255 : bits == 4 ? level * 17 : level;
    // Multiplying by 0x010101 copies the 8-bit grey into all three channels, so 255 becomes
    // 0xFFFFFF.
    return grey * 0x010101;
}

// Sets every ancillary field to a fixed value so that ExpectAncillary can compare each one after
// reading. A top byte of 01 in the background or transparent colour names a palette entry, as the
// chunk tests show with entry 5; grey and true colour cases get plain colours instead.
std::vector<std::uint8_t> Write(const TBitmap& picture, const TBitmap* mask, const Case& c,
                                int filter) {
    TRODOVOWriteStream writer;
    writer.Grayscale = c.grey;
    writer.InterlaceType = c.interlace;
    writer.Filter = filter;
    writer.AlphaMask = mask;
    writer.Comment = "round trip";
    writer.Gamma = 0.45455;
    writer.PhysUnit = 1;
    writer.PhysX = 3780;
    writer.PhysY = 2835;
    writer.SignificantBits = 0x08070605;
    writer.UseCurrentTime = false;
    writer.ModifiedTime = &kTime;
    writer.Chromaticities = &kChromaticities;
    writer.GIFControl = &kGif;
    writer.BackgroundColor = Indexed(c) ? 0x01000001 : c.grey ? kGreyColour : 0x00123456;
    writer.TransparentColor = Indexed(c) ? 0x01000000 : c.grey ? kGreyColour : 0x00ABCDEF;
    TMemoryStream out;
    // WriteToStream takes a non-const bitmap, so the const picture is cast for the call.
    writer.WriteToStream(const_cast<TBitmap&>(picture), out);
    return {out.Memory(), out.Memory() + out.Size()};
}

// Read points the reader's output fields at this struct's own members. A ReadBack is therefore
// filled and checked in place, never copied.
struct ReadBack {
    TRODOVOReadStream reader;
    TBitmap picture;
    TBitmap mask;
    TPNGTime time{};
    TPNGChromaticities chromaticities{};
    TPNGGIFControl gif{};
};

void Read(const std::vector<std::uint8_t>& png, ReadBack& r, bool use16BitColor) {
    r.reader.AlphaBitmap = &r.mask;
    r.reader.ModifiedTime = &r.time;
    r.reader.Chromaticities = &r.chromaticities;
    r.reader.GIFControl = &r.gif;
    r.reader.Use16BitColor = use16BitColor;
    TMemoryStream in;
    in.WriteBuffer(png.data(), png.size());
    // WriteBuffer leaves the stream positioned after the data, so it is rewound before the reader
    // starts at the first byte.
    in.SetPosition(0);
    r.reader.ReadFromStream(r.picture, in, 0);
}

// Compares each pixel, including the alpha taken from the mask when the case carries alpha. Grey
// cases expect the source turned to greys. Only the first three differences are printed, but all
// of them are counted.
void ExpectPixels(const TBitmap& source, const TBitmap* mask, const Case& c, ReadBack& r) {
    ASSERT_EQ(r.picture.Width(), source.Width());
    ASSERT_EQ(r.picture.Height(), source.Height());
    EXPECT_EQ(r.reader.HasAlpha, test::CarriesAlpha(c));
    int mismatches = 0;
    const bool alpha = test::CarriesAlpha(c);
    for (int y = 0; y < source.Height(); ++y) {
        const TBitmap* sourceMask = alpha ? mask : nullptr;
        const std::vector<test::Rgba> wants = c.grey ? test::RowGreys(source, y, sourceMask)
                                                     : test::RowColours(source, y, sourceMask);
        const std::vector<test::Rgba> haves =
            test::RowColours(r.picture, y, alpha ? &r.mask : nullptr);
        for (int x = 0; x < source.Width(); ++x) {
            const test::Rgba want = wants[static_cast<std::size_t>(x)];
            const test::Rgba have = haves[static_cast<std::size_t>(x)];
            // Because of short-circuiting, the counter only moves when the pixels differ, which
            // caps the messages at three.
            if (have != want && ++mismatches <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(have.r) << ","
                              << int(have.g) << "," << int(have.b) << "," << int(have.a) << " not "
                              << int(want.r) << "," << int(want.g) << "," << int(want.b) << ","
                              << int(want.a);
        }
    }
    EXPECT_EQ(mismatches, 0);
    if (Indexed(c)) {
        // Indexed pictures come back with their own indexes and palette.
        ASSERT_EQ(r.picture.PixelFormat(), source.PixelFormat());
        ASSERT_NE(r.picture.Palette(), nullptr);
        EXPECT_EQ(r.picture.Palette()->palPalEntry, source.Palette()->palPalEntry);
        // Row length in bytes, rounded up: 13 pixels at 4 bits gives (52 + 7) / 8 = 7. The raw
        // index bytes are compared below, not only the colours.
        const int bytes = (source.Width() * c.bits + 7) / 8;
        for (int y = 0; y < source.Height(); ++y) {
            const std::vector<std::uint8_t> want(source.ScanLine(y),
                                                 source.ScanLine(y) + bytes - 1);
            const std::vector<std::uint8_t> have(r.picture.ScanLine(y),
                                                 r.picture.ScanLine(y) + bytes - 1);
            EXPECT_EQ(have, want) << "row " << y;
        }
    }
}

void ExpectAncillary(const Case& c, ReadBack& r) {
    const TRODOVOReadStream& reader = r.reader;
    const bool alpha = test::CarriesAlpha(c);
    // The comment is expected back with "\r\n" appended to the text the writer was given.
    EXPECT_EQ(reader.Comment, "round trip\r\n");
    EXPECT_EQ(reader.Gamma, 0.45455);
    EXPECT_EQ(reader.PhysUnit, 1u);
    EXPECT_EQ(reader.PhysX, 3780u);
    EXPECT_EQ(reader.PhysY, 2835u);
    EXPECT_EQ(r.time.Year, kTime.Year);
    EXPECT_EQ(r.time.Second, kTime.Second);
    EXPECT_EQ(r.chromaticities.GreenY, kChromaticities.GreenY);
    EXPECT_EQ(r.gif, kGif);
    EXPECT_EQ(reader.InterlaceType, c.interlace);
    EXPECT_EQ(reader.Grayscale, c.grey);
    // Grey depths of 1 and 4 bits are kept; every deeper grey picture is expected back as 8-bit
    // grey.
    const int greyBits = c.bits <= 4 ? c.bits : 8;
    // Every colour case that is not indexed, 15 and 16 bits included, reports a source depth of
    // 24.
    EXPECT_EQ(reader.SourceBitDepth, Indexed(c) ? c.bits : c.grey ? greyBits : 24);
    std::uint32_t significant = 0;
    if (!c.grey) {
        // Grey cases expect no significant bits at all. 15-bit and 16-bit colour expect their own
        // 5,5,5 and 5,6,5. All other colour cases expect the low three bytes of the requested
        // 0x08070605.
        significant = c.bits == 15 ? 0x050505 : c.bits == 16 ? 0x050605 : 0x070605;
        if (alpha) significant |= 0x08000000;  // the mask is written with 8 bits
    }
    EXPECT_EQ(reader.SignificantBits, significant);
    if (Indexed(c)) {
        EXPECT_EQ(reader.BackgroundColor, 0x01000001);
        EXPECT_EQ(reader.TransparentColor, 0x01000000);
    } else if (c.grey) {
        EXPECT_EQ(reader.BackgroundColor, GreyReadBack(greyBits, kGreyColour));
        // With alpha the reader reports no transparent colour (-1), because no tRNS is written
        // beside an alpha channel.
        EXPECT_EQ(reader.TransparentColor, alpha ? -1 : GreyReadBack(greyBits, kGreyColour));
    } else {
        EXPECT_EQ(reader.BackgroundColor, 0x00123456);
        EXPECT_EQ(reader.TransparentColor, alpha ? -1 : 0x00ABCDEF);
    }
    // Every case sets a transparent colour, so the picture is marked transparent exactly when no
    // alpha channel carried the mask.
    EXPECT_EQ(r.picture.Transparent(), !alpha);
}

class RoundTrip : public testing::TestWithParam<Case> {};

TEST_P(RoundTrip, ReadsBackWhatTheWriterWrote) {
    const Case c = GetParam();
    int index = 0;
    // Each size gets its own seed, index * 977 + bits. The flag passed to MakePicture alternates
    // between sizes, and the filter cycles through 0 to 5.
    for (const test::Size& size : test::Sizes()) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        const auto seed = static_cast<std::uint32_t>(index * 977 + c.bits);
        const auto picture =
            test::MakePicture(c.bits, size.width, size.height, seed, index % 2 == 1);
        const auto mask = test::MakeMask(size.width, size.height, seed);
        const int filter = index % 6;
        ++index;
        ReadBack r;
        // The mask goes to the writer only for masked cases, while ExpectPixels always receives it
        // and uses it only when the case carries alpha. Use16BitColor is false, so 15-bit and
        // 16-bit pictures come back as 24-bit colour.
        Read(Write(*picture, c.masked ? mask.get() : nullptr, c, filter), r, false);
        ExpectPixels(*picture, mask.get(), c, r);
        ExpectAncillary(c, r);
    }
}

INSTANTIATE_TEST_SUITE_P(AllOutputs, RoundTrip, testing::ValuesIn(test::AllCases()), test::Name);

// 5-6-5 pictures come back as the same words when the reader keeps them.
TEST(RoundTripSixteenBit, KeepsFiveSixFiveWordsWhenAskedTo) {
    // Both interlace types are checked.
    for (int interlace : {0, 1}) {
        const auto picture = test::MakePicture(16, 13, 6, 5);
        const Case c{16, false, false, interlace};
        ReadBack r;
        // Passing true to Read keeps 16-bit data, so the rows can be compared byte for byte: 13
        // pixels × 2 bytes = 26 bytes.
        Read(Write(*picture, nullptr, c, 0), r, true);
        ASSERT_EQ(r.picture.PixelFormat(), pf16bit);
        EXPECT_EQ(r.reader.SourceBitDepth, 16);
        for (int y = 0; y < 6; ++y)
            EXPECT_EQ(std::vector<std::uint8_t>(r.picture.ScanLine(y), r.picture.ScanLine(y) + 26),
                      std::vector<std::uint8_t>(picture->ScanLine(y), picture->ScanLine(y) + 26));
    }
}

}  // namespace
}  // namespace kelvo
