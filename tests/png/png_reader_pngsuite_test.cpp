// Every PngSuite file through the image object, with the outcome the table
// gives for it. Decoded pictures are compared with libpng's decoding of the
// same file and the ancillary values with what libpng reads from the chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "png/rodovo.h"
#include "png/rodovo_error.h"
#include "tests/support/bitmap_rows.h"
#include "tests/support/corpora.h"
#include "tests/support/expect_message.h"
#include "tests/support/png_oracle.h"

namespace kelvo {
namespace {

// The way each file's load must end: decoded, thrown with one of three messages, or loaded without
// a picture.
enum Outcome { Decodes, NotPng, ErrorColorType, ErrorBitDepth, NoPicture };

struct SuiteFile {
    const char* name;
    Outcome outcome;
    // Set only for Decodes rows. 2-bit images are stored at 4 bits, 16-bit grey and grey-alpha at
    // 8, and truecolour at 24 with or without alpha.
    int bits = 0;  // bits per pixel of the decoded bitmap
};

// NamesEveryFileOfTheSuite requires this table to match the folder's .png files exactly, so adding
// or removing a file means editing a row.
const SuiteFile kSuite[] = {
    {"basi0g01", Decodes, 1},    {"basi0g02", Decodes, 4},     {"basi0g04", Decodes, 4},
    {"basi0g08", Decodes, 8},    {"basi0g16", Decodes, 8},     {"basi2c08", Decodes, 24},
    {"basi2c16", Decodes, 24},   {"basi3p01", Decodes, 1},     {"basi3p02", Decodes, 4},
    {"basi3p04", Decodes, 4},    {"basi3p08", Decodes, 8},     {"basi4a08", Decodes, 8},
    {"basi4a16", Decodes, 8},    {"basi6a08", Decodes, 24},    {"basi6a16", Decodes, 24},
    {"basn0g01", Decodes, 1},    {"basn0g02", Decodes, 4},     {"basn0g04", Decodes, 4},
    {"basn0g08", Decodes, 8},    {"basn0g16", Decodes, 8},     {"basn2c08", Decodes, 24},
    {"basn2c16", Decodes, 24},   {"basn3p01", Decodes, 1},     {"basn3p02", Decodes, 4},
    {"basn3p04", Decodes, 4},    {"basn3p08", Decodes, 8},     {"basn4a08", Decodes, 8},
    {"basn4a16", Decodes, 8},    {"basn6a08", Decodes, 24},    {"basn6a16", Decodes, 24},
    {"bgai4a08", Decodes, 8},    {"bgai4a16", Decodes, 8},     {"bgan6a08", Decodes, 24},
    {"bgan6a16", Decodes, 24},   {"bgbn4a08", Decodes, 8},     {"bggn4a16", Decodes, 8},
    {"bgwn6a08", Decodes, 24},   {"bgyn6a16", Decodes, 24},    {"ccwn2c08", Decodes, 24},
    {"ccwn3p08", Decodes, 8},    {"cdfn2c08", Decodes, 24},    {"cdhn2c08", Decodes, 24},
    {"cdsn2c08", Decodes, 24},   {"cdun2c08", Decodes, 24},    {"ch1n3p04", Decodes, 4},
    {"ch2n3p08", Decodes, 8},    {"cm0n0g04", Decodes, 4},     {"cm7n0g04", Decodes, 4},
    {"cm9n0g04", Decodes, 4},    {"cs3n2c16", Decodes, 24},    {"cs3n3p08", Decodes, 8},
    {"cs5n2c08", Decodes, 24},   {"cs5n3p08", Decodes, 8},     {"cs8n2c08", Decodes, 24},
    {"cs8n3p08", Decodes, 8},    {"ct0n0g04", Decodes, 4},     {"ct1n0g04", Decodes, 4},
    {"cten0g04", Decodes, 4},    {"ctfn0g04", Decodes, 4},     {"ctgn0g04", Decodes, 4},
    {"cthn0g04", Decodes, 4},    {"ctjn0g04", Decodes, 4},     {"ctzn0g04", Decodes, 4},
    {"exif2c08", Decodes, 24},   {"f00n0g08", Decodes, 8},     {"f00n2c08", Decodes, 24},
    {"f01n0g08", Decodes, 8},    {"f01n2c08", Decodes, 24},    {"f02n0g08", Decodes, 8},
    {"f02n2c08", Decodes, 24},   {"f03n0g08", Decodes, 8},     {"f03n2c08", Decodes, 24},
    {"f04n0g08", Decodes, 8},    {"f04n2c08", Decodes, 24},    {"f99n0g04", Decodes, 4},
    {"g03n0g16", Decodes, 8},    {"g03n2c08", Decodes, 24},    {"g03n3p04", Decodes, 4},
    {"g04n0g16", Decodes, 8},    {"g04n2c08", Decodes, 24},    {"g04n3p04", Decodes, 4},
    {"g05n0g16", Decodes, 8},    {"g05n2c08", Decodes, 24},    {"g05n3p04", Decodes, 4},
    {"g07n0g16", Decodes, 8},    {"g07n2c08", Decodes, 24},    {"g07n3p04", Decodes, 4},
    {"g10n0g16", Decodes, 8},    {"g10n2c08", Decodes, 24},    {"g10n3p04", Decodes, 4},
    {"g25n0g16", Decodes, 8},    {"g25n2c08", Decodes, 24},    {"g25n3p04", Decodes, 4},
    {"oi1n0g16", Decodes, 8},    {"oi1n2c16", Decodes, 24},    {"oi2n0g16", Decodes, 8},
    {"oi2n2c16", Decodes, 24},   {"oi4n0g16", Decodes, 8},     {"oi4n2c16", Decodes, 24},
    {"oi9n0g16", Decodes, 8},    {"oi9n2c16", Decodes, 24},    {"pp0n2c16", Decodes, 24},
    {"pp0n6a08", Decodes, 24},   {"ps1n0g08", Decodes, 8},     {"ps1n2c16", Decodes, 24},
    {"ps2n0g08", Decodes, 8},    {"ps2n2c16", Decodes, 24},    {"s01i3p01", Decodes, 1},
    {"s01n3p01", Decodes, 1},    {"s02i3p01", Decodes, 1},     {"s02n3p01", Decodes, 1},
    {"s03i3p01", Decodes, 1},    {"s03n3p01", Decodes, 1},     {"s04i3p01", Decodes, 1},
    {"s04n3p01", Decodes, 1},    {"s05i3p02", Decodes, 4},     {"s05n3p02", Decodes, 4},
    {"s06i3p02", Decodes, 4},    {"s06n3p02", Decodes, 4},     {"s07i3p02", Decodes, 4},
    {"s07n3p02", Decodes, 4},    {"s08i3p02", Decodes, 4},     {"s08n3p02", Decodes, 4},
    {"s09i3p02", Decodes, 4},    {"s09n3p02", Decodes, 4},     {"s32i3p04", Decodes, 4},
    {"s32n3p04", Decodes, 4},    {"s33i3p04", Decodes, 4},     {"s33n3p04", Decodes, 4},
    {"s34i3p04", Decodes, 4},    {"s34n3p04", Decodes, 4},     {"s35i3p04", Decodes, 4},
    {"s35n3p04", Decodes, 4},    {"s36i3p04", Decodes, 4},     {"s36n3p04", Decodes, 4},
    {"s37i3p04", Decodes, 4},    {"s37n3p04", Decodes, 4},     {"s38i3p04", Decodes, 4},
    {"s38n3p04", Decodes, 4},    {"s39i3p04", Decodes, 4},     {"s39n3p04", Decodes, 4},
    {"s40i3p04", Decodes, 4},    {"s40n3p04", Decodes, 4},     {"tbbn0g04", Decodes, 4},
    {"tbbn2c16", Decodes, 24},   {"tbbn3p08", Decodes, 8},     {"tbgn2c16", Decodes, 24},
    {"tbgn3p08", Decodes, 8},    {"tbrn2c08", Decodes, 24},    {"tbwn0g16", Decodes, 8},
    {"tbwn3p08", Decodes, 8},    {"tbyn3p08", Decodes, 8},     {"tm3n3p02", Decodes, 4},
    {"tp0n0g08", Decodes, 8},    {"tp0n2c08", Decodes, 24},    {"tp0n3p08", Decodes, 8},
    {"tp1n3p08", Decodes, 8},    {"xc1n0g08", ErrorColorType}, {"xc9n2c08", ErrorColorType},
    {"xcrn0g04", NotPng},        {"xcsn0g01", Decodes, 1},     {"xd0n2c08", ErrorBitDepth},
    {"xd3n2c08", ErrorBitDepth}, {"xd9n2c08", ErrorBitDepth},  {"xdtn0g01", NoPicture},
    {"xhdn0g08", Decodes, 8},    {"xlfn0g04", NotPng},         {"xs1n0g01", NotPng},
    {"xs2n0g01", NotPng},        {"xs4n0g01", NotPng},         {"xs7n0g01", NotPng},
    {"z00n2c08", Decodes, 24},   {"z03n2c08", Decodes, 24},    {"z06n2c08", Decodes, 24},
    {"z09n2c08", Decodes, 24},
};

std::filesystem::path SuitePath(const char* name) {
    return test::CorporaDir() / "pngsuite" / (std::string(name) + ".png");
}

// Names each instance after the file, so a failure shows which PNG it came from.
std::string Name(const testing::TestParamInfo<SuiteFile>& info) {
    return info.param.name;
}

// A colour component of a background or transparent sample as the reader reduces it.
std::uint32_t Component(std::uint16_t sample, int depth, bool grey) {
    if (depth == 16) return sample >> 8;
    if (grey && depth < 8)
        return std::min<std::uint32_t>(sample, (1u << depth) - 1) * (255 / ((1u << depth) - 1));
    return sample & 0xFF;
}

// rgbGrey holds red, green, blue and then grey. Grey is repeated into all three bytes, for example
// 119 to 0x777777; colour puts red in the low byte and blue at bit 16.
TColor ColourOf(const std::uint16_t* rgbGrey, int depth, bool grey) {
    if (grey) return static_cast<TColor>(Component(rgbGrey[3], depth, true) * 0x010101);
    return static_cast<TColor>(Component(rgbGrey[0], depth, false) |
                               Component(rgbGrey[1], depth, false) << 8 |
                               Component(rgbGrey[2], depth, false) << 16);
}

// Every pixel is compared as RGBA with the oracle's decoding, and all mismatches are counted. Only
// the first three are detailed so that a wholly wrong image does not flood the log.
void ExpectPixels(TRODOVO& image, const test::RgbaImage& want) {
    const TBitmap& picture = image.Bitmap();
    ASSERT_EQ(picture.Width(), want.width);
    ASSERT_EQ(picture.Height(), want.height);
    // The 0x01000000 bit marks a palette-index transparent colour, the same form ExpectAncillary
    // expects.
    const bool singleIndex = !image.HasAlpha && picture.Transparent() &&
                             image.TransparentColor != -1 &&
                             (image.TransparentColor & 0x01000000) != 0;
    const int bits = BitsPerStoredPixel(picture.PixelFormat());
    int mismatches = 0;
    for (int y = 0; y < want.height; ++y) {
        const std::vector<test::Rgba> haves =
            test::RowColours(picture, y, image.HasAlpha ? &image.AlphaBitmap() : nullptr);
        const std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < want.width; ++x) {
            test::Rgba have = haves[static_cast<std::size_t>(x)];
            if (singleIndex) {
                const bool hidden =
                    test::PaletteIndexAt(row, bits, x) == (image.TransparentColor & 0xFF);
                // For a single transparent index, alpha is rebuilt from each pixel's palette index
                // compared with the low byte of TransparentColor.
                have.a = hidden ? 0 : 255;
            }
            const test::Rgba expected = want.At(x, y);
            if (have != expected && ++mismatches <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(have.r) << ","
                              << int(have.g) << "," << int(have.b) << "," << int(have.a) << " not "
                              << int(expected.r) << "," << int(expected.g) << "," << int(expected.b)
                              << "," << int(expected.a);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

void ExpectAncillary(TRODOVO& image, const test::PngInfo& info) {
    const int type = info.colourType;
    // Colour type bits: type & 3 is 0 for grey (0 or 4), 2 for truecolour (2 or 6) and 3 for
    // palette, while type & 4 marks an alpha channel.
    const bool grey = (type & 3) == 0;
    const bool truecolour = (type & 3) == 2;
    EXPECT_EQ(image.InterlaceType, info.interlace);
    EXPECT_EQ(image.Grayscale, grey);
    EXPECT_EQ(image.SourceBitDepth, truecolour ? info.bitDepth * 3 : info.bitDepth);
    // gAMA stores gamma times 100000, so 45455 reads as 0.45455. A file without gAMA expects 0.0.
    EXPECT_EQ(image.Gamma, info.hasGamma ? info.gamma / 100000.0 : 0.0);
    const TPNGChromaticities& c = image.Chromaticities;
    const std::uint32_t chromaticities[8] = {c.WhiteX, c.WhiteY, c.RedX,  c.RedY,
                                             c.GreenX, c.GreenY, c.BlueX, c.BlueY};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(chromaticities[i], info.chromaticities[i]) << "chromaticity " << i;
    EXPECT_EQ(image.PhysX, info.physX);
    EXPECT_EQ(image.PhysY, info.physY);
    EXPECT_EQ(image.PhysUnit, info.physUnit);
    // sBIT values pack one per byte with red lowest, and alpha comes from index 4 only when the
    // type has alpha. Index 3 is not read, and grey files expect 0.
    std::uint32_t significant = 0;
    if (info.hasSignificantBits && !grey) {
        significant = info.significant[0] | info.significant[1] << 8 | info.significant[2] << 16;
        if (type & 4) significant |= std::uint32_t{info.significant[4]} << 24;
    }
    EXPECT_EQ(image.SignificantBits, significant);
    const TPNGTime& t = image.ModifiedTime;
    EXPECT_EQ(t.Year, info.year);
    EXPECT_EQ(t.Month, info.month);
    EXPECT_EQ(t.Day, info.day);
    EXPECT_EQ(t.Hour, info.hour);
    EXPECT_EQ(t.Minute, info.minute);
    EXPECT_EQ(t.Second, info.second);

    // Without bKGD the reader keeps -1. A palette background is 0x01000000 plus its index, taken
    // from background[0], so the colour samples start one element later.
    TColor background = -1;
    if (info.hasBackground)
        background = type == 3 ? 0x01000000 + info.background[0]
                               : ColourOf(info.background + 1, info.bitDepth, grey);
    EXPECT_EQ(image.BackgroundColor, background);

    const TBitmap& picture = image.Bitmap();
    // A missing tRNS, or an alpha-channel type, leaves no transparent colour and no transparent
    // picture; HasAlpha follows the alpha bit alone.
    if (!info.hasTransparency || (type & 4)) {
        EXPECT_EQ(image.TransparentColor, -1);
        EXPECT_EQ(image.HasAlpha, (type & 4) != 0);
        EXPECT_FALSE(picture.Transparent());
    } else if (type == 3) {
        // One fully transparent entry among opaque ones is a transparent colour; anything else a
        // mask.
        std::vector<std::uint8_t> alpha = info.paletteAlpha;
        // Alphas {255, 0, 255} give one clear and two opaque entries, so index 1 becomes
        // 0x01000001. Alphas {0, 128} fall to the mask.
        const auto clear = std::count(alpha.begin(), alpha.end(), 0);
        const auto opaque = std::count(alpha.begin(), alpha.end(), 255);
        if (clear == 1 && opaque + 1 == static_cast<long>(alpha.size())) {
            const auto index = std::find(alpha.begin(), alpha.end(), 0) - alpha.begin();
            EXPECT_EQ(image.TransparentColor, 0x01000000 + index);
            EXPECT_FALSE(image.HasAlpha);
            EXPECT_TRUE(picture.Transparent());
            EXPECT_EQ(picture.TransparentColor(), image.TransparentColor);
        } else {
            EXPECT_EQ(image.TransparentColor, -1);
            EXPECT_TRUE(image.HasAlpha);
        }
    } else {
        // A grey or truecolour tRNS sample reduces to a colour the same way bKGD does.
        const std::uint16_t rgbGrey[4] = {info.transparent[0], info.transparent[1],
                                          info.transparent[2], info.transparent[3]};
        EXPECT_EQ(image.TransparentColor, ColourOf(rgbGrey, info.bitDepth, grey));
        EXPECT_FALSE(image.HasAlpha);
        EXPECT_TRUE(picture.Transparent());
        EXPECT_EQ(picture.TransparentColor(), image.TransparentColor);
    }
}

class PngSuite : public testing::TestWithParam<SuiteFile> {};

TEST_P(PngSuite, LoadsAsTheTableSays) {
    KELVO_REQUIRE_CORPORA();
    const SuiteFile& file = GetParam();
    const std::string path = SuitePath(file.name).string();
    TRODOVO image;
    // A stale comment shows which loads reset Comment: a NotPng failure keeps it, while NoPicture
    // and decoded files clear it.
    image.Comment = "left from before";
    switch (file.outcome) {
        case NotPng:
            EXPECT_THROW_MSG_EQ(image.LoadFromFile(path), ERODOVO, msg::NotPngFormat);
            EXPECT_EQ(image.Comment, "left from before");
            return;
        case ErrorColorType:
            EXPECT_THROW_MSG_EQ(image.LoadFromFile(path), ERODOVO, msg::ErrorColorType);
            return;
        case ErrorBitDepth:
            EXPECT_THROW_MSG_EQ(image.LoadFromFile(path), ERODOVO, msg::ErrorBitDepth);
            return;
        case NoPicture:
            // This load must not throw, yet leaves an empty image.
            image.LoadFromFile(path);
            EXPECT_TRUE(image.Empty());
            EXPECT_EQ(image.Comment, "");
            return;
        case Decodes:
            break;
    }
    image.LoadFromFile(path);
    const auto bytes = test::ReadWholeFile(path);
    EXPECT_EQ(BitsPerStoredPixel(image.Bitmap().PixelFormat()), file.bits);
    EXPECT_EQ(image.Comment, "");
    // Two files have damaged CRCs, which neither side checks.
    ExpectPixels(image,
                 test::DecodePngSamples(bytes, {.paletteTransparency = true, .ignoreCrc = true}));
    // The raw bytes feed both oracle calls, so pixels and chunk values are checked against the
    // same file the image loaded.
    ExpectAncillary(image, test::ReadPngInfo(bytes, true));
}

INSTANTIATE_TEST_SUITE_P(Files, PngSuite, testing::ValuesIn(kSuite), Name);

TEST(PngSuiteTable, NamesEveryFileOfTheSuite) {
    KELVO_REQUIRE_CORPORA();
    std::set<std::string> inFolder, inTable;
    for (const auto& entry : std::filesystem::directory_iterator(test::CorporaDir() / "pngsuite"))
        if (entry.path().extension() == ".png") inFolder.insert(entry.path().stem().string());
    for (const SuiteFile& file : kSuite) inTable.insert(file.name);
    // Comparing sets fails both for a file without a row and for a row without a file.
    EXPECT_EQ(inFolder, inTable);
}

}  // namespace
}  // namespace kelvo
