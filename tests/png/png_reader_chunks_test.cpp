// The reader's chunk layer on hand-made files: signature and header checks,
// the acceptance rules of the ancillary chunks, transparency, text, the
// private chunk and the key request, and where a read leaves its stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "platform/memory_stream.h"
#include "png/rodovo_error.h"
#include "tests/png/png_file_builder.h"
#include "tests/support/expect_message.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using test::Be16;
using test::Be32;
using test::Bytes;
using test::Decoded;
using test::PngFile;
using test::Text;
using test::operator+;

// Rows of a width × height 8-bit grey picture, filter None, pixel x + y.
Bytes GreyRows(int width, int height) {
    // Each row is a filter byte 0 then `width` bytes of x + y, wrapping past 255; 2 × 2 gives 0 0
    // 1 / 0 1 2.
    Bytes rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < width; ++x) rows.push_back(static_cast<std::uint8_t>(x + y));
    }
    return rows;
}

// Rows of 8-bit palette indexes 0..count-1 repeating.
Bytes IndexRows(int width, int height, int count) {
    Bytes rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        // Indexes run (x + y) mod count, so a 4-wide row with count 4 holds every entry once.
        for (int x = 0; x < width; ++x) rows.push_back(static_cast<std::uint8_t>((x + y) % count));
    }
    return rows;
}

// Entry i is red i × 10, green 20, blue 30, so entry 3 is 30, 20, 30.
Bytes Palette(int count) {
    Bytes p;
    for (int i = 0; i < count; ++i) p = p + Bytes{static_cast<std::uint8_t>(i * 10), 20, 30};
    return p;
}

struct FailureCase {
    const char* name;
    Bytes file;
    std::string_view message;
};

std::vector<FailureCase> FailureCases() {
    // `rows` is a 2 × 2 picture. `threeRows` compresses a 2 × 3 one: its first 8 bytes make a
    // cut-short stream, and its body after the 2-byte zlib header is reused behind a dictionary
    // header.
    const Bytes rows = GreyRows(2, 2);
    const Bytes threeRows = test::Zlib(GreyRows(2, 3));
    // Builds a valid 2 × 2 file that differs only in the IHDR fields under test, so each case
    // fails on that field alone.
    const auto header = [&](std::uint8_t depth, std::uint8_t type, std::uint8_t interlace = 0,
                            std::uint8_t compression = 0, std::uint8_t filter = 0) {
        return PngFile()
            .Header(2, 2, depth, type, interlace, compression, filter)
            .Image(rows)
            .End()
            .Data();
    };
    // Colour type 15 fails because only its low three bits, 7, are read. FilterType5's second row
    // starts with filter 5, one past Paeth (4). In PresetDictionary, 0x78BB = 30907 = 31 × 997
    // passes the header check with the dictionary flag set, and Be32(1) is read as the dictionary
    // identifier. RowOf16GiB needs (2^31 − 1) pixels × 8 bytes. StoreOf2GiB needs 65536 × 32768 =
    // 2^31 bytes. MaskOf2GiB's 4-bit picture is only 1 GiB, so its refusal comes from the mask its
    // tRNS calls for.
    return {
        {"NotASignature", PngFile(false).Raw(Text("GIF89a..")).Header(2, 2, 8, 0).End().Data(),
         msg::NotPngFormat},
        {"ShorterThanASignature", Bytes{0x89, 0x50, 0x4E}, msg::NotPngFormat},
        {"EmptyData", Bytes{}, msg::NotPngFormat},
        {"ColourType1", header(8, 1), msg::ErrorColorType},
        {"ColourType5", header(8, 5), msg::ErrorColorType},
        {"ColourType7", header(8, 7), msg::ErrorColorType},
        {"ColourType15", header(8, 15), msg::ErrorColorType},
        {"Compression2", header(8, 0, 0, 2), msg::NoCompression},
        {"Filter2", header(8, 0, 0, 0, 2), msg::NoFilter},
        {"Interlace2", header(8, 0, 2), msg::NoInterlace},
        {"SecondHeader", PngFile().Header(2, 2, 8, 0).Header(2, 2, 8, 0).Image(rows).End().Data(),
         msg::TwoHeaders},
        {"SecondHeaderAfterTheImage",
         PngFile().Header(2, 2, 8, 0).Image(rows).Header(2, 2, 8, 0).End().Data(), msg::TwoHeaders},
        {"GreyDepth3", header(3, 0), msg::ErrorGreyBitdepth},
        {"GreyAlphaDepth4", header(4, 4), msg::NoAlphaChannel},
        {"GreyAlphaDepth3", header(3, 4), msg::ErrorGreyBitdepth},
        {"TruecolourDepth4", header(4, 2), msg::ErrorBitDepth},
        {"TruecolourAlphaDepth2", header(2, 6), msg::ErrorBitDepth},
        {"PaletteDepth16", header(16, 3), msg::ErrorBitDepth},
        {"FilterType5", PngFile().Header(2, 2, 8, 0).Image(Bytes{0, 1, 2, 5, 3, 4}).End().Data(),
         msg::ReadImageError},
        {"StreamEndsARowEarly", PngFile().Header(2, 3, 8, 0).Image(rows).End().Data(),
         msg::ReadImageError},
        {"IendARowEarly",
         PngFile()
             .Header(2, 3, 8, 0)
             .Chunk("IDAT", Bytes(threeRows.begin(), threeRows.begin() + 8))
             .End()
             .Data(),
         msg::ReadImageError},
        {"NotAZlibStream", PngFile().Header(2, 2, 8, 0).Chunk("IDAT", Bytes(20, 0x55)).End().Data(),
         msg::ReadImageError},
        // A stream asking for a preset dictionary, which PNG data never has.
        {"PresetDictionary",
         PngFile()
             .Header(2, 2, 8, 0)
             .Chunk("IDAT",
                    Bytes{0x78, 0xBB} + Be32(1) + Bytes(threeRows.begin() + 2, threeRows.end()))
             .End()
             .Data(),
         msg::ReadImageError},
        {"DataEndsInsideTheImage",
         PngFile().Header(64, 64, 8, 0).Raw(Be32(5000) + Text("IDAT")).Data(), msg::ReadImageError},
        // Sizes no bitmap can hold are refused before anything is allocated.
        {"HugeDimensions", PngFile().Header(0xFFFFFFFF, 536883232, 8, 2).Chunk("IDAT").End().Data(),
         msg::ErrorImageSize},
        {"WidthAbove2GiB", PngFile().Header(0x80000000u, 1, 1, 0).Chunk("IDAT").End().Data(),
         msg::ErrorImageSize},
        {"RowOf16GiB", PngFile().Header(0x7FFFFFFF, 1, 16, 6).Chunk("IDAT").End().Data(),
         msg::ErrorImageSize},
        {"RowsOfGigabytesWithoutHeight",
         PngFile().Header(0x40000020, 0, 8, 0).Image({0}).End().Data(), msg::ErrorImageSize},
        {"StoreOf2GiB", PngFile().Header(65536, 32768, 8, 0).Chunk("IDAT").End().Data(),
         msg::ErrorImageSize},
        {"MaskOf2GiB",
         PngFile()
             .Header(65536, 32768, 4, 3)
             .Chunk("PLTE", Palette(4))
             .Chunk("tRNS", {128})
             .Chunk("IDAT")
             .End()
             .Data(),
         msg::ErrorImageSize},
    };
}

// Test names come straight from the case names, so these must be unique and valid test
// identifiers.
std::string CaseName(const testing::TestParamInfo<FailureCase>& info) {
    return info.param.name;
}

class ReaderFailure : public testing::TestWithParam<FailureCase> {};

// Each fails with its message; a failure before the image data leaves the
// picture the bitmap held untouched.
TEST_P(ReaderFailure, RaisesItsMessage) {
    const FailureCase& c = GetParam();
    Decoded d;
    // A 3 × 1 bitmap marked with 77 shows whether the reader touched the picture before failing.
    d.picture.NewImage(3, 1, pf24bit, false);
    d.picture.ScanLine(0)[0] = 77;
    EXPECT_THROW_MSG_EQ(test::Decode(c.file, d), ERODOVO, c.message);
    // Image-data failures may already have replaced the bitmap, and so may a second header met
    // after the image was read. Every other message must come before the picture changes.
    if (c.message != msg::ReadImageError &&
        std::string_view(c.name) != "SecondHeaderAfterTheImage") {
        ASSERT_EQ(d.picture.Width(), 3);
        EXPECT_EQ(d.picture.ScanLine(0)[0], 77);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ReaderFailure, testing::ValuesIn(FailureCases()), CaseName);

TEST(ReaderHeader, ReadsOnlyTheLowThreeBitsOfTheColourTypeAndAcceptsMethodOne) {
    Decoded grey;
    // Colour type 8 reads as 0 (grey), and compression and filter method 1 are accepted. Pixel (1,
    // 1) of GreyRows is 1 + 1 = 2.
    test::Decode(PngFile().Header(2, 2, 8, 8, 0, 1, 1).Image(GreyRows(2, 2)).End().Data(), grey);
    EXPECT_TRUE(grey.reader.Grayscale);
    EXPECT_FALSE(grey.reader.HasAlpha);
    EXPECT_EQ(grey.picture.ScanLine(1)[1], 2);

    // One RGBA pixel 10, 20, 30, 40 behind filter byte 0.
    Bytes rgba{0};
    for (int i = 0; i < 4; ++i) rgba.push_back(static_cast<std::uint8_t>(10 * i + 10));
    Decoded colour;
    // Colour type 14 reads as 6, truecolour with alpha.
    test::Decode(PngFile().Header(1, 1, 8, 14).Image(rgba).End().Data(), colour);
    EXPECT_TRUE(colour.reader.HasAlpha);
    EXPECT_FALSE(colour.reader.Grayscale);
    EXPECT_EQ(colour.picture.PixelFormat(), pf24bit);
    // The 24-bit picture puts blue at byte 0, so it reads 30. The mask holds 255 minus alpha: 255
    // − 40 = 215.
    EXPECT_EQ(colour.picture.ScanLine(0)[0], 30);
    EXPECT_EQ(colour.mask.ScanLine(0)[0], 255 - 40);
}

TEST(ReaderChunks, WithoutImageDataTheBitmapIsLeftAloneButTransparencyStillApplies) {
    Decoded d;
    d.picture.NewImage(3, 1, pf24bit, false);
    test::Decode(
        PngFile().Header(4, 4, 8, 2).Chunk("tRNS", Be16(1) + Be16(2) + Be16(3)).End().Data(), d);
    EXPECT_EQ(d.picture.Width(), 3);
    EXPECT_TRUE(d.picture.Transparent());
    // The 16-bit RGB samples 1, 2 and 3 pack with red in the low byte, giving 0x030201.
    EXPECT_EQ(d.picture.TransparentColor(), 0x030201);
}

// The acceptance table: what each ancillary chunk needs around it to be taken.
TEST(ReaderChunks, TakesAncillaryChunksOnlyWhereTheyAreAccepted) {
    const Bytes phys = Be32(100) + Be32(200) + Bytes{1};
    const Bytes time = Be16(2020) + Bytes{1, 2, 3, 4, 5};
    Decoded d;
    test::Decode(PngFile()
                     .Chunk("gAMA", Be32(50000))  // before the header: ignored
                     .Chunk("tEXt", Text("Comment") + Bytes{0} + Text("first"))
                     .Header(4, 2, 8, 3)
                     .Chunk("sBIT", {5, 6, 5})
                     .Chunk("gIFg", {1, 2, 0, 9})
                     .Chunk("PLTE", Palette(4))
                     .Chunk("PLTE", Palette(2))   // second palette: ignored
                     .Chunk("gAMA", Be32(45455))  // after the palette: ignored
                     .Chunk("sBIT", {1, 1, 1})    // likewise
                     .Chunk("pHYs", phys)         // after the palette: taken
                     .Chunk("bKGD", {3})
                     .Image(IndexRows(4, 2, 4))
                     .Chunk("pHYs", Be32(7) + Be32(7) + Bytes{0})  // after the image: ignored
                     .Chunk("tIME", time)                          // anywhere
                     .BadCrcChunk("tEXt", Text("Comment") + Bytes{0} + Text("second"))
                     .Chunk("abCD", Bytes(5, 1))  // unknown, critical: skipped
                     .End()
                     .Chunk("tEXt", Text("Comment") + Bytes{0} + Text("after the end"))
                     .Data(),
                 d);
    // Both gAMA chunks fall where gamma is not taken, one before the header and one after the
    // palette, so gamma stays 0.
    EXPECT_EQ(d.reader.Gamma, 0.0);
    // Only the first sBIT counts, since the second comes after the palette.
    EXPECT_EQ(d.reader.SignificantBits, 0x050605u);
    EXPECT_EQ(d.gif, (TPNGGIFControl{1, 2, 0, 9}));
    EXPECT_EQ(d.reader.PaletteCount, 4);
    ASSERT_NE(d.picture.Palette(), nullptr);
    EXPECT_EQ(d.picture.Palette()->palPalEntry.size(), 4u);
    // Entry 3 of Palette(4): red 30, green 20, blue 30, fourth field 0; the second, 2-entry PLTE
    // left it alone.
    EXPECT_EQ(d.picture.Palette()->palPalEntry[3], (TPaletteEntry{30, 20, 30, 0}));
    EXPECT_EQ(d.reader.PhysX, 100u);
    EXPECT_EQ(d.reader.PhysY, 200u);
    EXPECT_EQ(d.reader.PhysUnit, 1u);
    // A palette background is reported as index 3 with 0x01 in the top byte, the same form as a
    // single transparent palette entry.
    EXPECT_EQ(d.reader.BackgroundColor, 0x01000003);
    EXPECT_EQ(d.time.Year, 2020);
    EXPECT_EQ(d.time.Second, 5);
    // The text before the header and the bad-CRC text both reach the comment in this joined form;
    // the text after IEND does not.
    EXPECT_EQ(d.reader.Comment, "first\r\n\r\nsecond\r\n");
}

TEST(ReaderChunks, ReadsGammaChromaticitiesAndSixteenBitSamplesByTheirHighByte) {
    Bytes chrm;
    // Eight values, 1000 to 8000, in cHRM order: white x first, blue y last.
    for (std::uint32_t v = 1; v <= 8; ++v) chrm = chrm + Be32(v * 1000);
    Bytes rows{0};
    // One 16-bit RGB pixel: filter 0 then six sample bytes.
    for (int i = 0; i < 6; ++i) rows.push_back(static_cast<std::uint8_t>(i));
    Decoded d;
    test::Decode(PngFile()
                     .Header(1, 1, 16, 2)
                     .Chunk("gAMA", Be32(45455))
                     .Chunk("cHRM", chrm)
                     .Chunk("cHRM", chrm + Be32(0))  // not 32 bytes: ignored
                     .Chunk("bKGD", Be16(0x1234) + Be16(0x5678) + Be16(0x9ABC))
                     .Chunk("tRNS", Be16(0xFF01) + Be16(0x8002) + Be16(0x0103))
                     .Image(rows)
                     .End()
                     .Data(),
                 d);
    // gAMA stores gamma × 100000, so 45455 reads as 0.45455.
    EXPECT_EQ(d.reader.Gamma, 0.45455);
    EXPECT_EQ(d.chromaticities.WhiteX, 1000u);
    EXPECT_EQ(d.chromaticities.BlueY, 8000u);
    // Each 16-bit sample keeps its high byte, red lowest: 0x12, 0x56 and 0x9A give 0x9A5612. The
    // tRNS samples 0xFF01, 0x8002 and 0x0103 give 0x0180FF the same way.
    EXPECT_EQ(d.reader.BackgroundColor, 0x9A5612);
    EXPECT_EQ(d.reader.TransparentColor, 0x0180FF);
    // Three 16-bit samples make 48 bits per source pixel.
    EXPECT_EQ(d.reader.SourceBitDepth, 48);
    EXPECT_TRUE(d.picture.Transparent());
    EXPECT_EQ(d.picture.TransparentColor(), 0x0180FF);
}

TEST(ReaderChunks, ScalesGreySamplesOfLowDepthsToThePalettesGreys) {
    Decoded d;
    // The bytes 0, 0x1B are filter None, then four 2-bit pixels 0, 1, 2 and 3.
    test::Decode(PngFile()
                     .Header(4, 1, 2, 0)
                     .Chunk("tRNS", Be16(1))
                     .Chunk("bKGD", Be16(3))
                     .Image(Bytes{0, 0x1B})
                     .End()
                     .Data(),
                 d);
    // A 2-bit sample scales by 255 / 3 = 85. Transparent grey 1 becomes 0x55 in each channel, and
    // background 3 becomes 0xFF.
    EXPECT_EQ(d.reader.TransparentColor, 0x555555);
    EXPECT_EQ(d.reader.BackgroundColor, 0xFFFFFF);
    // Two-bit grey lands in a 4-bit palette bitmap whose entries are the scaled greys.
    ASSERT_EQ(d.picture.PixelFormat(), pf4bit);
    EXPECT_EQ(d.picture.Palette()->palPalEntry[1], (TPaletteEntry{85, 85, 85, 0}));
}

TEST(ReaderChunks, TransparencyIsIgnoredForImagesWithAlpha) {
    Decoded d;
    // Grey with alpha: the pixel is grey 7 with alpha 0. The tRNS grey 7 matches it, yet it must
    // not be used.
    test::Decode(PngFile().Header(1, 1, 8, 4).Chunk("tRNS", Be16(7)).Image({0, 7, 0}).End().Data(),
                 d);
    EXPECT_EQ(d.reader.TransparentColor, -1);
    EXPECT_FALSE(d.picture.Transparent());
    // Alpha 0 gives mask 255, the same 255-minus-alpha rule as the other masks.
    EXPECT_EQ(d.mask.ScanLine(0)[0], 255);
}

// One palette tRNS table and what it must turn into: a single transparent index, or a mask with
// one byte per pixel.
struct PaletteTransparency {
    const char* name;
    Bytes alpha;         // the tRNS data of a 4-entry palette image; none when empty and !present
    TColor transparent;  // -1: a mask
    std::vector<std::uint8_t> mask;  // for indexes 0..3, when a mask
};

class ReaderPaletteTransparency : public testing::TestWithParam<PaletteTransparency> {};

TEST_P(ReaderPaletteTransparency, IsOneIndexOrAMask) {
    const PaletteTransparency& c = GetParam();
    Decoded d;
    // The pHYs after tRNS checks that a tRNS longer than the palette is still stepped over by its
    // full length.
    test::Decode(
        PngFile()
            .Header(4, 1, 8, 3)
            .Chunk("PLTE", Palette(4))
            .Chunk("tRNS", c.alpha)
            .Chunk("pHYs", Be32(3) + Be32(4) + Bytes{1})  // read correctly after a long tRNS
            .Image(IndexRows(4, 1, 4))
            .End()
            .Data(),
        d);
    EXPECT_EQ(d.reader.PhysY, 4u);
    EXPECT_EQ(d.reader.TransparentColor, c.transparent);
    // A mask and a single transparent colour never come together: HasAlpha holds exactly when a
    // mask is expected.
    EXPECT_EQ(d.reader.HasAlpha, c.transparent == -1);
    EXPECT_EQ(d.picture.Transparent(), c.transparent != -1);
    if (c.transparent == -1) {
        ASSERT_EQ(d.mask.Width(), 4);
        EXPECT_EQ(std::vector<std::uint8_t>(d.mask.ScanLine(0), d.mask.ScanLine(0) + 4), c.mask);
    } else {
        EXPECT_TRUE(d.mask.Empty());
        EXPECT_EQ(d.picture.TransparentColor(), c.transparent);
    }
}

// OneClearEntry leaves only index 1 at alpha 0, so it becomes index 1 in the 0x01000000 form.
// TwoClearEntries and HalfClear need a mask of 255 minus alpha (255 − 128 = 127), with entries
// past the table opaque. LongerThanThePalette has zeros at 3, 4 and 5, but only index 3 exists. An
// empty tRNS still yields a mask, all of it opaque.
INSTANTIATE_TEST_SUITE_P(
    Tables, ReaderPaletteTransparency,
    testing::Values(PaletteTransparency{"OneClearEntry", {255, 0}, 0x01000001, {}},
                    PaletteTransparency{"TwoClearEntries", {0, 255, 0}, -1, {255, 0, 255, 0}},
                    PaletteTransparency{"HalfClear", {255, 128}, -1, {0, 127, 0, 0}},
                    PaletteTransparency{
                        "LongerThanThePalette", {255, 255, 255, 0, 0, 0}, 0x01000003, {}},
                    PaletteTransparency{"Empty", {}, -1, {0, 0, 0, 0}}),
    [](const testing::TestParamInfo<PaletteTransparency>& p) { return std::string(p.param.name); });

TEST(ReaderChunks, PaletteTransparencyBeforeThePaletteIsIgnored) {
    Decoded d;
    test::Decode(PngFile()
                     .Header(4, 1, 8, 3)
                     .Chunk("tRNS", {0})
                     .Chunk("PLTE", Palette(4))
                     .Image(IndexRows(4, 1, 4))
                     .End()
                     .Data(),
                 d);
    // A tRNS seen before PLTE leaves neither a transparent colour nor a mask.
    EXPECT_EQ(d.reader.TransparentColor, -1);
    EXPECT_FALSE(d.reader.HasAlpha);
}

TEST(ReaderChunks, TakesOnlyTheExactKeywordCommentWithText) {
    Decoded d;
    test::Decode(PngFile()
                     .Header(1, 1, 8, 0)
                     .Chunk("tEXt", Text("comment") + Bytes{0} + Text("lower case"))
                     .Chunk("tEXt", Text("Comment") + Bytes{0})
                     .Chunk("tEXt", Text("Comment"))
                     .Chunk("tEXt", Text("Title") + Bytes{0} + Text("x"))
                     .Chunk("tEXt", Text("Comment") + Bytes{0} + Text("abc"))
                     .Image({0, 1})
                     .End()
                     .Data(),
                 d);
    // Only a tEXt with keyword exactly Comment, a NUL separator and non-empty text adds to the
    // comment. Lower case, empty text, a missing separator and other keywords add nothing.
    EXPECT_EQ(d.reader.Comment, "abc\r\n");
}

// A length far beyond the data is an over-read: the read ends without error
// and nothing is allocated for it.
TEST(ReaderChunks, TextLongerThanTheDataEndsTheRead) {
    Decoded d;
    test::Decode(PngFile()
                     .Header(2, 2, 8, 0)
                     .Raw(Be32(0x7FFFFFF0) + Text("tEXtComment") + Bytes{0, 'a'})
                     .Data(),
                 d);
    EXPECT_EQ(d.reader.Comment, "");
    EXPECT_TRUE(d.reader.EndOfData);
    EXPECT_TRUE(d.picture.Empty());
}

TEST(ReaderChunks, ImageDataBeforeTheHeaderIsAnEmptyImageAndLaterImageDataIsSkipped) {
    Decoded d;
    test::Decode(
        PngFile().Image(GreyRows(2, 2)).Header(2, 2, 8, 0).Image(GreyRows(2, 2)).End().Data(), d);
    // The IDAT before IHDR leaves no image, and the one after the header does not fill it either,
    // yet the header itself is taken.
    EXPECT_TRUE(d.picture.Empty());
    EXPECT_TRUE(d.reader.Grayscale);
}

TEST(ReaderChunks, ShortChunksLoseStepAndEndAtTheData) {
    // A gAMA of 2 bytes: its handler reads 4, so the loop reads on from the
    // wrong place and ends at the end of the data, without error.
    Decoded d;
    test::Decode(
        PngFile().Header(2, 2, 8, 0).Chunk("gAMA", {0, 1}).Image(GreyRows(2, 2)).End().Data(), d);
    EXPECT_TRUE(d.reader.EndOfData);
    EXPECT_TRUE(d.picture.Empty());
}

// Private chunk data: the ZPK3 tag, a key flag byte, then three zero bytes. By the tests below,
// flag 1 makes the reader ask for the key and flag 0 does not.
Bytes PrivateChunk(std::uint8_t keyFlag) {
    return Text("ZPK3") + Bytes{keyFlag, 0, 0, 0};
}

TEST(ReaderPrivateChunk, AsksForTheKeyAndHooksEveryRowWithIt) {
    const Bytes rows{2, 1, 2, 2, 3, 4, 0, 9, 9};  // Up, Up, None: 1 2 / 4 6 / 9 9
    Decoded d;
    d.reader.Key = "given";
    std::vector<std::string> requested;
    // The request callback gets the current key and may change it; whatever it leaves is handed to
    // every row hook.
    d.reader.OnKeyRequest = [&](TObject*, std::string& key) {
        requested.push_back(key);
        key += "+asked";
    };
    std::vector<std::int32_t> indexes;
    d.reader.OnRowDecode = [&](TObject*, std::uint8_t* row, std::int32_t length, std::int32_t index,
                               const std::string& key) {
        EXPECT_EQ(key, "given+asked");
        EXPECT_EQ(length, 2);
        indexes.push_back(index);
        row[0] = static_cast<std::uint8_t>(row[0] + 100);  // must not reach the next row's prior
    };
    test::Decode(PngFile()
                     .Header(2, 3, 8, 0)
                     .Chunk("kvLR", PrivateChunk(1))
                     .Chunk("kvLR", PrivateChunk(1))
                     .Image(rows)
                     .End()
                     .Data(),
                 d);
    // Two kvLR chunks still give a single request, made with the preset key.
    EXPECT_EQ(requested, std::vector<std::string>{"given"});
    EXPECT_EQ(indexes, (std::vector<std::int32_t>{0, 1, 2}));
    // Row 0 is Up over a zero prior, so it decodes to 1 2, and the hook then adds 100 to its first
    // byte.
    EXPECT_EQ(d.picture.ScanLine(0)[0], 101);
    EXPECT_EQ(d.picture.ScanLine(1)[0], 104);  // 1 + 3, then the hook's +100
    EXPECT_EQ(d.picture.ScanLine(1)[1], 6);
    EXPECT_EQ(d.picture.ScanLine(2)[0], 109);
}

TEST(ReaderPrivateChunk, WithoutTheKeyFlagRowsAreNotHooked) {
    Decoded d;
    d.reader.Key = "given";
    bool asked = false, hooked = false;
    d.reader.OnKeyRequest = [&](TObject*, std::string&) { asked = true; };
    d.reader.OnRowDecode = [&](TObject*, std::uint8_t*, std::int32_t, std::int32_t,
                               const std::string&) { hooked = true; };
    test::Decode(PngFile()
                     .Header(2, 2, 8, 0)
                     .Chunk("kvLR", PrivateChunk(0))
                     .Image(GreyRows(2, 2))
                     .End()
                     .Data(),
                 d);
    // With flag 0, neither callback runs, even though both are set and a key is given.
    EXPECT_FALSE(asked);
    EXPECT_FALSE(hooked);
}

// Where the source stream stands after a read: just after IEND's CRC, after a
// failure just after the last byte consumed, for memory and file streams,
// with and without a MacBinary header in front.
TEST(ReaderStreams, LeaveTheStreamJustAfterTheLastByteConsumed) {
    // The good file is 3 × 2 grey, and the bad file's IDAT holds 12 bytes that are not a zlib
    // stream. badEnd adds the 8-byte signature, the 25-byte IHDR chunk (4 length, 4 type, 13 data,
    // 4 CRC), the bad IDAT's 8-byte length and type, and its 12 data bytes: 53 in all.
    const Bytes good = PngFile().Header(3, 2, 8, 0).Image(GreyRows(3, 2)).End().Data();
    const Bytes bad = PngFile().Header(3, 2, 8, 0).Chunk("IDAT", Bytes(12, 0x55)).End().Data();
    // The failing one stops after reading the bad IDAT's data in one refill.
    const std::int64_t badEnd = 8 + 25 + 8 + 12;
    // A 128-byte MacBinary block in front of the PNG. The expected end includes it, so the reader
    // must get past it and stop at the same place within the PNG.
    Bytes macBinary(128, 0);
    macBinary[1] = 5;
    const Bytes trailer = Text("trailing bytes");
    test::TempDir dir;
    for (bool fileStream : {false, true}) {
        for (bool mac : {false, true}) {
            for (bool fails : {false, true}) {
                SCOPED_TRACE(testing::Message() << "file " << fileStream << " macbinary " << mac
                                                << " fails " << fails);
                // Five filler bytes always come first and the read starts at offset 5, so
                // positions are tested from a nonzero start. With MacBinary and the bad file, the
                // expected end is 5 + 128 + 53 = 186.
                const Bytes front = Bytes(5, 7) + (mac ? macBinary : Bytes{});
                const Bytes& png = fails ? bad : good;
                // The trailer after the file shows that the reader stops where the PNG ends
                // instead of running to the end of the stream.
                const Bytes all = front + png + trailer;
                const std::int64_t start = 5;
                const std::int64_t end = static_cast<std::int64_t>(front.size()) +
                                         (fails ? badEnd : static_cast<std::int64_t>(png.size()));
                TRODOVOReadStream reader;
                TBitmap picture;
                const auto run = [&](TStream& stream) {
                    stream.SetPosition(start);
                    if (fails) {
                        EXPECT_THROW_MSG_EQ(reader.ReadFromStream(picture, stream, 0), ERODOVO,
                                            msg::ReadImageError);
                    } else {
                        reader.ReadFromStream(picture, stream, 0);
                        EXPECT_EQ(picture.ScanLine(1)[2], 3);
                    }
                    // Success or failure, the stream must stand exactly at `end`, not at the end
                    // of the buffered data.
                    EXPECT_EQ(stream.Position(), end);
                };
                if (fileStream) {
                    const std::string path = dir.File("stream.png");
                    {
                        TFileStream out(path, fmCreate);
                        out.WriteBuffer(all.data(), all.size());
                    }
                    TFileStream in(path, fmOpenRead);
                    run(in);
                } else {
                    TMemoryStream in;
                    in.WriteBuffer(all.data(), all.size());
                    run(in);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kelvo
