// Every picture the writer encodes decodes, through libpng, to the picture's
// own colours; pngcheck accepts every file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/memory_stream.h"
#include "png/png_write_stream.h"
#include "tests/png/writer_cases.h"
#include "tests/support/bitmap_pictures.h"
#include "tests/support/bitmap_rows.h"
#include "tests/support/corpora.h"
#include "tests/support/png_oracle.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

// Filter and level are picked for each size by the running index, so the sizes cover these values
// in turn. The lists include values outside 0–4 and 0–9, and each one must still give a file that
// decodes to the picture and passes pngcheck.
constexpr int kFilters[] = {0, 1, 2, 3, 4, 5, 255};
constexpr int kLevels[] = {-1, 0, 1, 9, 12};

using test::AllCases;
using test::CarriesAlpha;
using test::Case;
using test::Name;
using test::Size;
using test::Sizes;

// Sets every writer option from the case and the arguments on a fresh writer, encodes into memory
// and copies the bytes out. The mask is passed through as given, so callers pass nullptr when the
// case is not masked.
std::vector<std::uint8_t> Encode(const TBitmap& picture, const TBitmap* mask, const Case& c,
                                 int filter, int level, int threads = 1,
                                 TCompressEngine engine = TCompressEngine::Zlib) {
    TRODOVOWriteStream writer;
    writer.CompressThreads = threads;
    writer.CompressEngine = engine;
    writer.Grayscale = c.grey;
    writer.InterlaceType = c.interlace;
    writer.Filter = filter;
    writer.CompressLevel = level;
    writer.AlphaMask = mask;
    TMemoryStream out;
    // WriteToStream takes a non-const bitmap, so the const is cast away for this call.
    writer.WriteToStream(const_cast<TBitmap&>(picture), out);
    return {out.Memory(), out.Memory() + out.Size()};
}

// Builds the wanted colours row by row from the picture itself (greys for grey cases) and compares
// them with the decoded RGBA. The mask shapes the wanted alpha only when CarriesAlpha(c) holds, so
// callers may pass it whatever the case.
void ExpectSamePixels(const TBitmap& picture, const TBitmap* mask, const Case& c,
                      const test::RgbaImage& decoded) {
    // An ASSERT in a void helper returns from it at once, so a size mismatch skips the pixel loop.
    ASSERT_EQ(decoded.width, picture.Width());
    ASSERT_EQ(decoded.height, picture.Height());
    int mismatches = 0;
    const TBitmap* alpha = CarriesAlpha(c) ? mask : nullptr;
    for (int y = 0; y < picture.Height(); ++y) {
        const std::vector<test::Rgba> wants =
            c.grey ? test::RowGreys(picture, y, alpha) : test::RowColours(picture, y, alpha);
        for (int x = 0; x < picture.Width(); ++x) {
            const test::Rgba want = wants[static_cast<std::size_t>(x)];
            const test::Rgba have = decoded.At(x, y);
            // Every mismatch is counted but only the first three are reported, so a picture with
            // 1000 wrong pixels gives three messages and the final check shows 1000.
            if (have != want && ++mismatches <= 3) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(have.r) << ","
                              << int(have.g) << "," << int(have.b) << "," << int(have.a) << " not "
                              << int(want.r) << "," << int(want.g) << "," << int(want.b) << ","
                              << int(want.a);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Declared here because the tests that call it come before its definition.
void ExpectImageDataOnWorkers(TCompressEngine engine, int level);

class WriterOracle : public testing::TestWithParam<Case> {};

TEST_P(WriterOracle, DecodesToThePicturesColours) {
    const Case c = GetParam();
    test::TempDir dir;
    int index = 0;
    for (const Size& size : Sizes()) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        // The seed differs for each size and bit depth: the third size (index 2) of a 24-bit case
        // gets 2 × 131 + 24 = 286.
        const auto seed = static_cast<std::uint32_t>(index * 131 + c.bits);
        const auto picture =
            test::MakePicture(c.bits, size.width, size.height, seed, index % 2 == 1);
        const auto mask = test::MakeMask(size.width, size.height, seed);
        // Seven filters and five levels cycle independently, so index 7 gets filter 0 with level
        // 1, and the same pair only returns after 35 sizes.
        const int filter = kFilters[index % std::size(kFilters)];
        const int level = kLevels[index % std::size(kLevels)];
        // Incremented before the file name is built, so the first file is case1.png.
        ++index;
        SCOPED_TRACE(testing::Message() << "filter " << filter << " level " << level);
        const auto png = Encode(*picture, c.masked ? mask.get() : nullptr, c, filter, level);
        // The mask is handed over even when it was not encoded; ExpectSamePixels decides from the
        // case whether it counts.
        ExpectSamePixels(*picture, mask.get(), c, test::DecodePngSamples(png));

        const auto path = dir.Path() / ("case" + std::to_string(index) + ".png");
        {
            // The bytes are saved through a memory stream that lives only for this block.
            TMemoryStream file;
            file.WriteBuffer(png.data(), png.size());
            file.SaveToFile(path.string());
        }
#ifndef _WIN32
        std::string report;
        EXPECT_TRUE(test::PngcheckAccepts(path, &report)) << report;
#endif
    }
}

// The same pictures under every engine the level picks, with the adaptive filter.
TEST_P(WriterOracle, DecodesToThePicturesColoursUnderEveryEngineAndLevel) {
    const Case c = GetParam();
    // One fixed 45 × 37 picture and mask serve every engine and level, so only the compression
    // settings change between encodings.
    const auto picture = test::MakePicture(c.bits, 45, 37, 99, true);
    const auto mask = test::MakeMask(45, 37, 99);
    for (const TCompressEngine engine : {TCompressEngine::Zlib, TCompressEngine::Fast}) {
        // Filter 0 and one thread throughout; each case is encoded 22 times, 11 levels under each
        // of the two engines.
        for (int level = -1; level <= 9; ++level) {
            SCOPED_TRACE(testing::Message() << "engine " << int(engine) << " level " << level);
            const auto png =
                Encode(*picture, c.masked ? mask.get() : nullptr, c, 0, level, 1, engine);
            ExpectSamePixels(*picture, mask.get(), c, test::DecodePngSamples(png));
        }
    }
}

// Name turns each Case into the suffix of its test's name.
INSTANTIATE_TEST_SUITE_P(AllOutputs, WriterOracle, testing::ValuesIn(AllCases()), Name);

// Pixels may use indexes past the bitmap's colour table (a BMP file can say
// so); the PLTE then reaches the highest index used, the missing entries black.
TEST(WriterOracle, PaletteCoversEveryIndexThePixelsUse) {
    struct Row {
        const char* name;
        int bits;
        // Size of the bitmap's colour table; 0 leaves the bitmap without one.
        int entries;
        std::vector<int> indexes;  // one row of pixels, repeated on each row
        std::uint8_t padding;      // spare bits of the last byte and the padding, set
        // Expected PLTE length: the larger of the table size (cut to the 1 << bits entries the
        // depth addresses) and the highest index used plus one. For example, 20 entries with
        // indexes up to 59 give 60, and 20 entries at 4 bits give 16.
        int plteEntries;
    };
    const Row rows[] = {
        {"8 bits, 20 entries, indexes to 59", 8, 20, {0, 19, 59, 7}, 0xFF, 60},
        {"8 bits, no table", 8, 0, {3, 9, 0, 1}, 0xFF, 10},
        {"8 bits, 256 entries", 8, 256, {255, 0}, 0xFF, 256},
        {"4 bits, 3 entries, index 15", 4, 3, {15, 0, 2}, 0x00, 16},
        {"4 bits, padding is not a pixel", 4, 2, {0, 1, 1}, 0xFF, 2},
        {"4 bits, 20 entries, cut to what 4 bits address", 4, 20, {1, 2, 3}, 0xFF, 16},
        {"1 bit, 1 entry, index 1", 1, 1, {0, 1, 0}, 0x00, 2},
        {"1 bit, padding is not a pixel", 1, 1, {0, 0, 0}, 0xFF, 1},
    };
    // Colour of table entry i; for example, i = 3 gives (30, 252, 7). The casts wrap i * 10 past
    // 255 the same way for the table and for the wanted pixel.
    const auto colourOf = [](int i) {
        return test::Rgba{static_cast<std::uint8_t>(i * 10), static_cast<std::uint8_t>(255 - i), 7,
                          255};
    };
    for (const Row& row : rows) {
        for (int interlace : {0, 1}) {
            SCOPED_TRACE(testing::Message() << row.name << ", interlace " << interlace);
            const int width = static_cast<int>(row.indexes.size());
            TBitmap picture;
            picture.NewImage(width, 3, FormatForCodecBits(row.bits), false);
            if (row.entries > 0) {
                TLogPalette palette;
                for (int i = 0; i < row.entries; ++i) {
                    const test::Rgba c = colourOf(i);
                    palette.palPalEntry.push_back({c.r, c.g, c.b, 0});
                }
                picture.SetPalette(CreatePalette(palette));
            }
            for (int y = 0; y < 3; ++y) {
                std::uint8_t* line = picture.ScanLine(y);
                // Fill the whole stride first, so every bit that no pixel is written to keeps the
                // row's padding value.
                std::fill(line, line + picture.Stride(), row.padding);
                const int perByte = 8 / row.bits;
                for (int x = 0; x < width; ++x) {
                    // Pixels fill a byte from its high bits down: at 4 bits pixel 0 lands at shift
                    // 4 and pixel 1 at shift 0; at 1 bit pixel 0 lands at shift 7.
                    const int shift = (perByte - 1 - x % perByte) * row.bits;
                    std::uint8_t& byte = line[x / perByte];
                    // Clears only this pixel's bits and ORs its index in, leaving the padding bits
                    // around it untouched.
                    byte = static_cast<std::uint8_t>((byte & ~(((1 << row.bits) - 1) << shift)) |
                                                     row.indexes[static_cast<std::size_t>(x)]
                                                         << shift);
                }
            }
            // Neither grey nor masked; the interlace flag comes from the loop.
            const Case c{row.bits, false, false, interlace};
            const auto png = Encode(picture, nullptr, c, 0, 6);
            EXPECT_EQ(test::ReadPngInfo(png).paletteEntries, row.plteEntries);
            const auto decoded = test::DecodePngSamples(png, {.strict = true});
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x) {
                    const int index = row.indexes[static_cast<std::size_t>(x)];
                    const test::Rgba want =
                        index < row.entries ? colourOf(index) : test::Rgba{0, 0, 0, 255};
                    EXPECT_EQ(decoded.At(x, y), want) << "pixel " << x << ", " << y;
                }
        }
    }
}

// The suite's file whose pixels index past its 20-entry colour table.
TEST(WriterOracle, BmpSuiteIndexesPastTheColourTable) {
    KELVO_REQUIRE_CORPORA();
    TBitmap picture;
    picture.LoadFromFile((test::CorporaDir() / "bmpsuite" / "b" / "pal8badindex.bmp").string());
    // An 8-bit bitmap with fewer than 256 entries, so some byte value can index past the table;
    // the loop below reads one byte per pixel on that basis.
    ASSERT_EQ(picture.PixelFormat(), pf8bit);
    const auto& entries = picture.Palette()->palPalEntry;
    ASSERT_LT(entries.size(), 256u);
    for (int interlace : {0, 1}) {
        const Case c{8, false, false, interlace};
        const auto png = Encode(picture, nullptr, c, 0, 9);
        const auto decoded = test::DecodePngSamples(png, {.strict = true});
        int pastTheTable = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) {
                const std::uint8_t index = picture.ScanLine(y)[x];
                const bool known = index < entries.size();
                pastTheTable += known ? 0 : 1;
                // A zero entry stands for the black that indexes past the table must decode to,
                // with alpha 255.
                const TPaletteEntry e = known ? entries[index] : TPaletteEntry{0, 0, 0, 0};
                ASSERT_EQ(decoded.At(x, y), (test::Rgba{e.peRed, e.peGreen, e.peBlue, 255}))
                    << "pixel " << x << ", " << y << " index " << int(index);
            }
        // At least one pixel must lie past the table, or the checks above proved nothing about
        // that case.
        EXPECT_GT(pastTheTable, 0);
        test::TempDir dir;
        const auto path = dir.Path() / "pal8badindex.png";
        {
            TMemoryStream file;
            file.WriteBuffer(png.data(), png.size());
            file.SaveToFile(path.string());
        }
#ifndef _WIN32
        std::string report;
        EXPECT_TRUE(test::PngcheckAccepts(path, &report)) << report;
#endif
    }
}

// Real photographs and drawings, loaded through the bitmap surface.
TEST(WriterOracle, RealPicturesFromTheBmpSuite) {
    KELVO_REQUIRE_CORPORA();
    const char* files[] = {"g/rgb24.bmp",     "g/pal8.bmp",  "g/pal4.bmp",  "g/pal1.bmp",
                           "g/rgb16-565.bmp", "g/rgb16.bmp", "g/rgb32.bmp", "q/rgb24largepal.bmp"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        TBitmap picture;
        picture.LoadFromFile((test::CorporaDir() / "bmpsuite" / file).string());
        // The Case's bit depth follows the loaded format, so ExpectSamePixels builds the wanted
        // colours for what the file actually loaded as.
        const int bits = CodecBitsPerPixel(picture.PixelFormat());
        // Filters 0 and 4, each with and without interlacing, all at level 9.
        for (int filter : {0, 4}) {
            for (int interlace : {0, 1}) {
                const Case c{bits, false, false, interlace};
                ExpectSamePixels(picture, nullptr, c,
                                 test::DecodePngSamples(Encode(picture, nullptr, c, filter, 9)));
            }
        }
    }
}

// Image data deflated on workers in segments: the same pixels, IDAT chunks still
// of the set size, and the same stream whatever the number of workers.
TEST(WriterOracle, ImageDataDeflatedOnWorkers) {
    ExpectImageDataOnWorkers(TCompressEngine::Zlib, 6);
}

// The fast engines on one thread (pieces for libdeflate over 1 MiB of rows) and on workers.
TEST(WriterOracle, ImageDataOfTheFastEngines) {
    // igzip, then libdeflate (level 9 is the same code as 6, only slower).
    for (int level : {1, 6}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        ExpectImageDataOnWorkers(TCompressEngine::Fast, level);
    }
}

void ExpectImageDataOnWorkers(TCompressEngine engine, int level) {
    const Case cases[] = {{24, false, false, 0}, {32, false, true, 1}, {8, true, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, interlace " << c.interlace);
        // Over a megabyte of rows: several segments.
        const auto picture = test::MakePicture(c.bits, 700, 520, 77);
        // For the 24-bit case each row filters to 1 + 700 × 3 = 2101 bytes, 1,092,520 in all, past
        // 1 MiB (1,048,576 bytes).
        const auto mask = test::MakeMask(700, 520, 77);
        const TBitmap* usedMask = c.masked ? mask.get() : nullptr;
        // IDAT payloads joined in order, one slot per worker count, at index threads - 1.
        std::vector<std::uint8_t> stream[3];
        for (int threads : {1, 2, 3}) {
            const auto png = Encode(*picture, usedMask, c, 0, level, threads, engine);
            ExpectSamePixels(*picture, mask.get(), c, test::DecodePngSamples(png));
            std::vector<std::size_t> sizes;
            for (const test::PngChunk& chunk : test::ReadPngChunks(png)) {
                if (chunk.type != "IDAT") continue;
                sizes.push_back(chunk.data.size());
                stream[threads - 1].insert(stream[threads - 1].end(), chunk.data.begin(),
                                           chunk.data.end());
            }
            // More than two IDAT chunks, so the size rule below checks at least two full chunks.
            ASSERT_GT(sizes.size(), 2u);
            // Every IDAT but the last must be exactly 32768 bytes however the segments fell; the
            // last may be shorter.
            for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 32768u);
        }
        // Two and three workers must give the same deflate stream, byte for byte.
        EXPECT_EQ(stream[1], stream[2]);
    }
}

}  // namespace
}  // namespace kelvo
