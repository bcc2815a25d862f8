// The reader's image data on hand-made files: unfiltering against a plain
// rendering of the PNG filters, image data split across chunks, trailing
// image data, progress, and the pixel conversions of each colour type.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "png/row_unfilter.h"
#include "tests/png/png_file_builder.h"

namespace kelvo {
namespace {

using test::Be16;
using test::Be32;
using test::Bytes;
using test::Decoded;
using test::PngFile;
using test::Text;
using test::operator+;

// The PNG standard's filters, written out plainly.
Bytes FilterPlainly(int type, const Bytes& raw, const Bytes& prior, std::size_t bpp) {
    // Each output byte is the raw byte minus its predictor, wrapped to eight bits by the cast. The
    // a, b and c neighbours come from the unfiltered row and the prior row, which are the same
    // bytes UnfilterRow rebuilds from. Types 0 and anything above 4 leave the predictor at 0, so
    // the row is copied unchanged.
    Bytes out(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Bytes closer than bpp to the row start have no left neighbour and use 0; prior must be
        // at least as long as raw.
        const int a = i >= bpp ? raw[i - bpp] : 0;
        const int b = prior[i];
        const int c = i >= bpp ? prior[i - bpp] : 0;
        int predictor = 0;
        switch (type) {
            case 1:
                predictor = a;
                break;
            case 2:
                predictor = b;
                break;
            case 3:
                // The sum is taken in int, so a = b = 255 averages to 255 rather than a wrapped
                // 8-bit sum; the unfilter has to match that.
                predictor = (a + b) / 2;
                break;
            case 4: {
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                // Ties go to a first and then to b. For example, a = 80, b = 110, c = 100 gives p
                // = 90, with pa = 10, pb = 20 and pc = 10, so a wins.
                predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default:
                break;
        }
        out[i] = static_cast<std::uint8_t>(raw[i] - predictor);
    }
    return out;
}

TEST(Unfilter, UndoesEveryFilterForEveryPixelWidth) {
    // A fixed seed makes every run filter the same bytes.
    std::mt19937 random(7);
    // Pixel widths of 6 and 8 bytes are the 16-bit RGB and RGBA cases, where the left neighbour
    // lies more than four bytes back.
    for (std::size_t bpp : {1, 2, 3, 4, 6, 8}) {
        for (std::size_t pixels : {1, 2, 5, 33}) {
            const std::size_t n = pixels * bpp;
            Bytes raw(n), prior(n);
            for (auto& v : raw) v = static_cast<std::uint8_t>(random());
            for (auto& v : prior) v = static_cast<std::uint8_t>(random());
            // Extremes make the predictor's sums and distances wrap or tie.
            if (n > 4) raw[1] = 255, prior[1] = 255, prior[0] = 0, raw[n - 1] = 0;
            for (int type = 0; type <= 4; ++type) {
                Bytes row = FilterPlainly(type, raw, prior, bpp);
                // UnfilterRow rewrites row in place against prior and must return true and restore
                // raw exactly for each type.
                ASSERT_TRUE(
                    UnfilterRow(static_cast<std::uint8_t>(type), row.data(), prior.data(), n, bpp));
                EXPECT_EQ(row, raw) << "type " << type << " bpp " << bpp << " pixels " << pixels;
            }
        }
    }
}

// The predictor for a second pixel whose left, up and upper-left bytes are
// a, b and c, every byte of a `bpp`-byte pixel alike.
int Paeth(int a, int b, int c, std::size_t bpp) {
    // The prior row holds c's pixel and then b's pixel. The data row holds the filtered first
    // pixel and then a second pixel of zeros.
    Bytes prior, data;
    for (std::size_t k = 0; k < bpp; ++k) prior.push_back(static_cast<std::uint8_t>(c));
    for (std::size_t k = 0; k < bpp; ++k) prior.push_back(static_cast<std::uint8_t>(b));
    // The first pixel has no left: its predictor is its up byte, c.
    for (std::size_t k = 0; k < bpp; ++k) data.push_back(static_cast<std::uint8_t>(a - c));
    // With every filtered byte of the second pixel zero, each reconstructed byte equals its
    // predictor, so the return value is the predictor itself.
    for (std::size_t k = 0; k < bpp; ++k) data.push_back(0);
    EXPECT_TRUE(UnfilterRow(4, data.data(), prior.data(), data.size(), bpp));
    // Each byte of the second pixel predicts from its own neighbours bpp bytes away, so all of
    // them must agree.
    for (std::size_t k = 1; k < bpp; ++k) EXPECT_EQ(data[bpp + k], data[bpp]);
    // The first pixel must come back as a; this confirms the setup fed the predictor the intended
    // left value.
    EXPECT_EQ(data[0], a);
    return data[bpp];
}

// Two more traced cases follow. (200, 10, 210) gives p = 0 with distances 200, 10 and 210, so up
// wins. (200, 10, 100) gives p = 110 with distances 90, 100 and 10, so upper left wins.
TEST(Unfilter, PaethBreaksTiesTowardsLeftThenUp) {
    for (std::size_t bpp : {1, 3, 4}) {
        SCOPED_TRACE(bpp);
        EXPECT_EQ(Paeth(80, 110, 100, bpp), 80);   // left and upper left tie: left
        EXPECT_EQ(Paeth(110, 80, 100, bpp), 80);   // up and upper left tie: up
        EXPECT_EQ(Paeth(200, 10, 210, bpp), 10);   // up nearest
        EXPECT_EQ(Paeth(200, 10, 100, bpp), 100);  // upper left nearest
    }
}

TEST(Unfilter, RefusesFilterTypesAboveFour) {
    Bytes row{1, 2, 3}, prior(3);
    // An unknown type returns false and leaves the row untouched.
    EXPECT_FALSE(UnfilterRow(5, row.data(), prior.data(), 3, 1));
    EXPECT_EQ(row, (Bytes{1, 2, 3}));
}

// Each row starts with filter byte y % 5, cycling through types 0 to 4. The bytes that follow are
// filtered data, not pixel values. Seven rows cover every type and then types 0 and 1 again.
Bytes GreyRows(int width, int height) {
    Bytes rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(static_cast<std::uint8_t>(y % 5));
        for (int x = 0; x < width; ++x) rows.push_back(static_cast<std::uint8_t>(x * 7 + y * 3));
    }
    return rows;
}

// Width bytes are copied per scan line, which fits only one-byte-per-pixel bitmaps such as the
// 8-bit grey images here.
std::vector<Bytes> Rows(const TBitmap& picture) {
    std::vector<Bytes> rows;
    for (int y = 0; y < picture.Height(); ++y)
        rows.emplace_back(picture.ScanLine(y), picture.ScanLine(y) + picture.Width());
    return rows;
}

// A single-IDAT decode serves as the reference. The same stream is then split one byte per IDAT,
// with an empty IDAT before and after each byte.
TEST(ReaderImageData, FlowsAcrossAnyNumberOfChunksEmptyOnesIncluded) {
    const Bytes stream = test::Zlib(GreyRows(9, 7));
    Decoded whole;
    test::Decode(PngFile().Header(9, 7, 8, 0).Chunk("IDAT", stream).End().Data(), whole);

    PngFile split;
    split.Header(9, 7, 8, 0).Chunk("IDAT");
    for (std::uint8_t byte : stream) split.Chunk("IDAT", {byte}).Chunk("IDAT");
    Decoded pieces;
    test::Decode(split.Chunk("tRNS", Be16(3)).End().Data(), pieces);
    EXPECT_EQ(Rows(pieces.picture), Rows(whole.picture));
    // The tRNS came after the image data: not taken.
    EXPECT_EQ(pieces.reader.TransparentColor, -1);
}

// The last four bytes of a zlib stream are its Adler-32 checksum. Here they sit in their own IDAT,
// followed by a third IDAT of junk bytes that the reader must skip before reaching the tEXt.
TEST(ReaderImageData, SkipsTrailingImageDataAndReadsOnToTheEnd) {
    const Bytes stream = test::Zlib(GreyRows(9, 7));
    const Bytes head(stream.begin(), stream.end() - 4);
    const Bytes checksum(stream.end() - 4, stream.end());
    Decoded d;
    test::Decode(PngFile()
                     .Header(9, 7, 8, 0)
                     .Chunk("tRNS", Be16(9))
                     .Chunk("IDAT", head)
                     .Chunk("IDAT", checksum)
                     .Chunk("IDAT", Bytes(3, 0xEE))
                     .Chunk("tEXt", Text("Comment") + Bytes{0} + Text("after"))
                     .End()
                     .Data(),
                 d);
    // The keyword "Comment" routes the text to Comment, which is expected with CR LF appended.
    EXPECT_EQ(d.reader.Comment, "after\r\n");
    EXPECT_TRUE(d.picture.Transparent());
    // Grey sample 9 at depth 8 becomes 9 in each of the three colour bytes. It is applied because
    // decoding reached the end chunk.
    EXPECT_EQ(d.picture.TransparentColor(), 0x090909);
}

TEST(ReaderImageData, DataEndingAfterTheImageWithoutAnEndAppliesNoTransparency) {
    Decoded d;
    // With no end chunk after the image, the rows still decode but the earlier tRNS never reaches
    // the picture.
    test::Decode(PngFile().Header(9, 7, 8, 0).Chunk("tRNS", Be16(9)).Image(GreyRows(9, 7)).Data(),
                 d);
    EXPECT_EQ(d.picture.Height(), 7);
    EXPECT_FALSE(d.picture.Transparent());
}

// This decodes a one-pixel-wide grey image while recording every progress percent. It keeps only
// the values strictly between 29 and 100, which are the per-row reports.
std::vector<int> RunningReports(int height, int interlace = 0) {
    Decoded d;
    std::vector<int> reports;
    d.picture.SetOnProgress([&](TObject*, TProgressStage, std::uint8_t percent, bool, const TRect&,
                                const std::string&) { reports.push_back(percent); });
    test::Decode(PngFile()
                     .Header(1, static_cast<std::uint32_t>(height), 8, 0,
                             static_cast<std::uint8_t>(interlace))
                     .Image(GreyRows(1, height))
                     .End()
                     .Data(),
                 d);
    EXPECT_EQ(reports.front(), 0);
    EXPECT_EQ(reports.back(), 100);
    // The header's byte-measured phase holds 29 percent; the image's rows share 68 after it.
    std::vector<int> rows;
    for (int p : reports)
        if (p > 29 && p < 100) rows.push_back(p);
    return rows;
}

TEST(ReaderImageData, ReportsProgressEveryFourthRowOrEveryRowOfSmallImages) {
    // With 3 rows, every row reports 29 + row*68/3, truncated: 22, 45, then 68. With 100 rows,
    // reports fall on rows 2, 6, up to 98; row 2 gives 29 + 136/100 = 30 and row 98 gives 29 + 66
    // = 95.
    EXPECT_EQ(RunningReports(3), (std::vector<int>{29 + 22, 29 + 45, 29 + 68}));
    std::vector<int> expected;
    for (int n = 2; n <= 98; n += 4) expected.push_back(29 + n * 68 / 100);
    EXPECT_EQ(RunningReports(100), expected);
    // Interlaced 1 × 1: one row, counted among 4 (passes 1, 2, 4 and 6 by height).
    EXPECT_EQ(RunningReports(1, 1), (std::vector<int>{29 + 68 / 4}));
}

// One case of pixel conversion: a single-row image and what the picture, mask and reader must hold
// after decoding it.
struct Conversion {
    const char* name;
    // The IHDR bit depth and colour type.
    std::uint8_t depth, colourType;
    Bytes pixels;  // one row of the given pixels, filter None added
    // The number of pixels in the row.
    std::uint32_t width;
    Bytes significant;  // sBIT, when not empty
    // Sets the reader's Use16BitColor option before decoding.
    bool use16BitColor;
    TPixelFormat format;  // of the picture
    // Colour bytes land in blue, green, red order, so Rgb8's 255, 128, 0 reads back as 0, 128,
    // 255. 16-bit samples keep their high bytes, so Rgb16 gives 5, 3, 1.
    Bytes picture;        // the picture's first bytes
    // Mask bytes are 255 minus alpha. Rgba8's alpha 4 gives 251, and GreyAlpha8's alphas 255 and 0
    // give 0 and 255.
    Bytes mask;           // the mask's first bytes, when the image has alpha
    // Truecolour counts three samples, giving 24 at depth 8 and 48 at depth 16. The 16-bit formats
    // expect 16 or 15, following the sBIT green value.
    int sourceBitDepth;
};

class ReaderConversion : public testing::TestWithParam<Conversion> {};

TEST_P(ReaderConversion, LandsThePixelsInTheBitmap) {
    const Conversion& c = GetParam();
    PngFile file;
    file.Header(c.width, 1, c.depth, c.colourType);
    if (!c.significant.empty()) file.Chunk("sBIT", c.significant);
    // Sixteen palette entries of 9 cover every index a 1- or 2-bit row can hold.
    if (c.colourType == 3) file.Chunk("PLTE", Bytes(48, 9));
    Decoded d;
    d.reader.Use16BitColor = c.use16BitColor;
    // The leading 0 is the row's filter byte, None.
    test::Decode(file.Image(Bytes{0} + c.pixels).End().Data(), d);
    EXPECT_EQ(d.picture.PixelFormat(), c.format);
    EXPECT_EQ(Bytes(d.picture.ScanLine(0), d.picture.ScanLine(0) + c.picture.size()), c.picture);
    EXPECT_EQ(d.reader.HasAlpha, !c.mask.empty());
    if (!c.mask.empty()) {
        EXPECT_EQ(Bytes(d.mask.ScanLine(0), d.mask.ScanLine(0) + c.mask.size()), c.mask);
    }
    EXPECT_EQ(d.reader.SourceBitDepth, c.sourceBitDepth);
}

// Two cases traced. Rgb565: 255, 128, 0 packs as 31<<11 | 32<<5 | 0 = 0xFC00, stored low byte
// first as 0x00, 0xFC. Grey2To4: 0x1B holds 2-bit samples 0, 1, 2, 3, which widen to nibbles 0x01,
// 0x23.
INSTANTIATE_TEST_SUITE_P(
    Pixels, ReaderConversion,
    testing::Values(
        Conversion{"Grey16", 16, 0, {0x12, 0x34}, 1, {}, false, pf8bit, {0x12}, {}, 16},
        Conversion{
            "GreyAlpha8", 8, 4, {200, 255, 200, 0}, 2, {}, false, pf8bit, {200, 200}, {0, 255}, 8},
        Conversion{"GreyAlpha16", 16, 4, {200, 1, 55, 2}, 1, {}, false, pf8bit, {200}, {200}, 16},
        Conversion{"Grey2To4", 2, 0, {0x1B}, 4, {}, false, pf4bit, {0x01, 0x23}, {}, 2},
        Conversion{"Rgb8", 8, 2, {255, 128, 0}, 1, {}, false, pf24bit, {0, 128, 255}, {}, 24},
        Conversion{"Rgb16", 16, 2, {1, 2, 3, 4, 5, 6}, 1, {}, false, pf24bit, {5, 3, 1}, {}, 48},
        Conversion{"Rgba8", 8, 6, {1, 2, 3, 4}, 1, {}, false, pf24bit, {3, 2, 1}, {251}, 24},
        Conversion{
            "Rgba16", 16, 6, {1, 2, 3, 4, 5, 6, 7, 8}, 1, {}, false, pf24bit, {5, 3, 1}, {248}, 48},
        Conversion{
            "Rgb565", 8, 2, {255, 128, 0}, 1, {5, 6, 5}, true, pf16bit, {0x00, 0xFC}, {}, 16},
        Conversion{
            "Rgb555As565", 8, 2, {255, 128, 0}, 1, {5, 5, 5}, true, pf16bit, {0x00, 0xFC}, {}, 15},
        Conversion{"Rgba565",
                   8,
                   6,
                   {0, 255, 8, 10},
                   1,
                   {5, 6, 5, 8},
                   true,
                   pf16bit,
                   {0xE1, 0x07},
                   {245},
                   16},
        Conversion{"Rgb565NotAsked",
                   8,
                   2,
                   {255, 128, 0},
                   1,
                   {5, 6, 5},
                   false,
                   pf24bit,
                   {0, 128, 255},
                   {},
                   24},
        // 16-bit samples keep the 24-bit path even with 5-6-5 significant bits.
        Conversion{"Rgb16With565Bits",
                   16,
                   2,
                   {1, 2, 3, 4, 5, 6},
                   1,
                   {5, 6, 5},
                   true,
                   pf24bit,
                   {5, 3, 1},
                   {},
                   48},
        Conversion{"Palette2To4", 2, 3, {0x1B}, 3, {}, false, pf4bit, {0x01, 0x23}, {}, 2},
        Conversion{"Palette1", 1, 3, {0xA5}, 8, {}, false, pf1bit, {0xA5}, {}, 1}),
    [](const testing::TestParamInfo<Conversion>& p) { return std::string(p.param.name); });

TEST(ReaderConversion, DecodesColoursButWritesNoMaskWithoutAMaskBitmap) {
    Decoded d;
    // Decoded with the final argument true, the RGBA pixel 1, 2, 3, 4 still sets HasAlpha and
    // lands as 3, 2, 1, while d.mask stays empty.
    test::Decode(PngFile().Header(1, 1, 8, 6).Image({0, 1, 2, 3, 4}).End().Data(), d, true);
    EXPECT_TRUE(d.reader.HasAlpha);
    EXPECT_EQ(Bytes(d.picture.ScanLine(0), d.picture.ScanLine(0) + 3), (Bytes{3, 2, 1}));
    EXPECT_TRUE(d.mask.Empty());
}

TEST(ReaderConversion, InterlacedBitsLandBetweenThoseOfEarlierPasses) {
    // A 10 × 1 1-bit image has rows in passes 1 (columns 0, 8), 2 (4), 4 (2, 6)
    // and 6 (1, 3, 5, 7, 9); the others start below row 0.
    const Bytes rows{0, 0x80,   // pass 1: columns 0 and 8 → 1, 0
                     0, 0x80,   // pass 2: column 4 → 1
                     0, 0x40,   // pass 4: columns 2, 6 → 0, 1
                     0, 0xA8};  // pass 6: columns 1, 3, 5, 7, 9 → 1, 0, 1, 0, 1
    Decoded d;
    test::Decode(PngFile().Header(10, 1, 1, 0, 1).Image(rows).End().Data(), d);
    ASSERT_EQ(d.picture.PixelFormat(), pf1bit);
    // Columns 0..9: 1 1 0 0 1 1 1 0 0 1.
    EXPECT_EQ(d.picture.ScanLine(0)[0], 0xCE);
    // Only the top two bits of the second byte are columns 8 and 9; the rest is padding.
    EXPECT_EQ(d.picture.ScanLine(0)[1] & 0xC0, 0x40);
}

}  // namespace
}  // namespace kelvo
