// BMP loading on small files built here, for what the real suites cannot show
// precisely: header variants, bit-field formats, run-length details, offsets,
// alpha masks, size limits and the bitmap's state around a load.
#include "bitmap/bmp_loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/exceptions.h"
#include "platform/memory_stream.h"
#include "tests/support/expect_message.h"
#include "tests/support/failing_stream.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Message expected, word for word, from every file refused as an invalid graphic.
constexpr const char* kInvalid = "ビットマップイメージが不正です";

// Describes a BMP file field by field for BuildBmp. The defaults give a 2×2, 8-bit, uncompressed
// file with a 40-byte info header and no colour table.
struct BmpLayout {
    std::string signature = "BM";
    std::uint32_t headerSize = 40;  // 12 writes the core header
    std::int32_t width = 2;
    std::int32_t height = 2;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 8;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t colorsUsed = 0;
    // Inside the header when it has room (52 bytes and more), otherwise after it.
    std::vector<std::uint32_t> masks;
    std::vector<std::uint32_t> palette;       // 0x00RRGGBB
    std::uint32_t gap = 0;                    // bytes between the colour table and the pixels
    std::optional<std::uint32_t> dataOffset;  // default: where the pixels are
    Bytes pixels;
};

// Writes little-endian, low byte first, into bytes that must already exist, because the vector is
// never grown here.
void Put16(Bytes& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Low half first, so 0x11223344 is written as 44 33 22 11.
void Put32(Bytes& out, std::size_t at, std::uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

// Lays out a 14-byte file header, the info or core header, masks placed after the header when it
// is too short to hold them, the colour table, the gap and the pixels. The size and data-offset
// fields are computed from that layout unless dataOffset overrides the offset. With the defaults
// and a 256-entry table, the pixels start at 14 + 40 + 1024 = 1078.
Bytes BuildBmp(const BmpLayout& s) {
    const bool core = s.headerSize == 12;
    const bool masksInside = s.headerSize >= 52;
    const std::size_t entry = core ? 3 : 4;
    // Masks outside the header push the table back by 4 bytes each. A 40-byte header with three
    // masks puts the table at 14 + 40 + 12 = 66.
    const std::size_t tableStart = 14 + s.headerSize + (masksInside ? 0 : 4 * s.masks.size());
    const std::size_t pixelStart = tableStart + entry * s.palette.size() + s.gap;
    Bytes out(pixelStart);
    out[0] = static_cast<std::uint8_t>(s.signature[0]);
    out[1] = static_cast<std::uint8_t>(s.signature[1]);
    Put32(out, 2, static_cast<std::uint32_t>(pixelStart + s.pixels.size()));
    Put32(out, 10, s.dataOffset.value_or(static_cast<std::uint32_t>(pixelStart)));
    Put32(out, 14, s.headerSize);
    if (core) {
        // The core header has 16-bit width and height fields, so only their low halves are
        // written.
        Put16(out, 18, static_cast<std::uint32_t>(s.width));
        Put16(out, 20, static_cast<std::uint32_t>(s.height));
        Put16(out, 22, s.planes);
        Put16(out, 24, s.bitCount);
    } else {
        Put32(out, 18, static_cast<std::uint32_t>(s.width));
        Put32(out, 22, static_cast<std::uint32_t>(s.height));
        Put16(out, 26, s.planes);
        Put16(out, 28, s.bitCount);
        // Each field is written only when the header is long enough to hold it. A 16-byte header
        // therefore carries no compression, image size or colours-used field, and those bytes stay
        // zero.
        if (s.headerSize >= 20) Put32(out, 30, s.compression);
        if (s.headerSize >= 24) Put32(out, 34, s.imageSize);
        if (s.headerSize >= 36) Put32(out, 46, s.colorsUsed);
    }
    // Masks inside the header start right after the 40 bytes of info fields, at file offset 14 +
    // 40.
    std::size_t at = masksInside ? 54 : 14 + s.headerSize;
    for (std::uint32_t m : s.masks) {
        // Masks that do not fit are dropped. A 52-byte header holds three masks, so a fourth alpha
        // mask would end at 70 and is never written, while a 56-byte header holds all four.
        if (!masksInside || at + 4 <= 14 + s.headerSize) Put32(out, at, m);
        at += 4;
    }
    at = tableStart;
    for (std::uint32_t c : s.palette) {
        // 0x00RRGGBB is stored blue, green, red. The fourth byte of an info-header entry stays
        // zero.
        out[at] = static_cast<std::uint8_t>(c);
        out[at + 1] = static_cast<std::uint8_t>(c >> 8);
        out[at + 2] = static_cast<std::uint8_t>(c >> 16);
        at += entry;
    }
    out.insert(out.end(), s.pixels.begin(), s.pixels.end());
    return out;
}

// Rows as the file stores them, each padded to a multiple of 4 bytes.
Bytes Rows(const std::vector<Bytes>& rows) {
    Bytes out;
    for (const Bytes& row : rows) {
        out.insert(out.end(), row.begin(), row.end());
        // Rounds the running length up to a multiple of 4, so a 3-byte row takes 4 bytes and a
        // 9-byte row takes 12.
        out.resize((out.size() + 3) / 4 * 4);
    }
    return out;
}

// Entry i has red i, green 255 − i and blue i × 7 masked to a byte, so entries differ and a test
// can tell which one it got. For entry 254 that is 254, 1 and 1778 & 255 = 0xF2.
std::vector<std::uint32_t> Ramp(int n) {
    std::vector<std::uint32_t> colors;
    for (int i = 0; i < n; ++i)
        colors.push_back(static_cast<std::uint32_t>(i << 16 | (255 - i) << 8 | (i * 7 & 0xFF)));
    return colors;
}

// The stream is rewound after writing because LoadBmp reads from the current position.
void Load(const Bytes& file, TBitmap& picture, TBitmap* mask = nullptr) {
    TMemoryStream stream;
    stream.WriteBuffer(file.data(), file.size());
    stream.SetPosition(0);
    LoadBmp(stream, picture, mask);
}

// Row y of the picture, top row first, without its padding.
Bytes Row(const TBitmap& picture, int y, int bytes) {
    // ScanLine counts from the top row, whatever the storage order.
    const std::uint8_t* row = picture.ScanLine(y);
    return Bytes(row, row + bytes);
}

// Returns an empty list for a picture with no palette, so formats without one compare equal to an
// empty table.
std::vector<TPaletteEntry> Entries(const TBitmap& picture) {
    return picture.Palette() ? picture.Palette()->palPalEntry : std::vector<TPaletteEntry>{};
}

// The core header uses 3-byte table entries and the info header 4-byte ones. Both files must give
// the same palette and rows.
TEST(BmpLoader, CoreAndInfoHeadersGiveTheSamePicture) {
    BmpLayout info;
    info.width = 3;
    info.palette = Ramp(256);
    info.pixels = Rows({{0, 1, 2}, {253, 254, 255}});
    BmpLayout core = info;
    core.headerSize = 12;
    TBitmap fromInfo, fromCore;
    Load(BuildBmp(info), fromInfo);
    Load(BuildBmp(core), fromCore);
    ASSERT_EQ(fromCore.PixelFormat(), pf8bit);
    ASSERT_EQ(Entries(fromCore).size(), 256u);
    EXPECT_EQ(Entries(fromCore), Entries(fromInfo));
    EXPECT_EQ((TPaletteEntry{254, 1, 0xF2, 0}), Entries(fromCore)[254]);
    for (int y = 0; y < 2; ++y) EXPECT_EQ(Row(fromCore, y, 3), Row(fromInfo, y, 3));
    EXPECT_EQ(Row(fromCore, 0, 3), (Bytes{253, 254, 255}));  // the file's last row is the top
}

// Only width through bit count are written. Reading the rest as zero means no compression and no
// colours-used count, which gives the full 256-entry table.
TEST(BmpLoader, ShortOs2HeadersReadMissingFieldsAsZero) {
    BmpLayout layout;
    layout.headerSize = 16;  // no compression, image size or colours-used fields
    layout.palette = Ramp(256);
    layout.pixels = Rows({{7, 8}, {9, 10}});
    TBitmap picture;
    Load(BuildBmp(layout), picture);
    EXPECT_EQ(Entries(picture).size(), 256u);
    EXPECT_EQ(Row(picture, 1, 2), (Bytes{7, 8}));
}

// A negative height marks top-down storage. The bottom-up file stores the same rows in reverse,
// and both files must give the same picture rows.
TEST(BmpLoader, TopDownAndBottomUpFilesGiveTheSameRows) {
    const std::vector<Bytes> top = {{1, 2, 3, 4, 5, 6, 7, 8, 9},
                                    {10, 11, 12, 13, 14, 15, 16, 17, 18},
                                    {19, 20, 21, 22, 23, 24, 25, 26, 27}};
    BmpLayout topDown;
    topDown.bitCount = 24;
    topDown.width = 3;
    topDown.height = -3;
    topDown.pixels = Rows(top);
    BmpLayout bottomUp = topDown;
    bottomUp.height = 3;
    bottomUp.pixels = Rows({top[2], top[1], top[0]});
    TBitmap a, b;
    Load(BuildBmp(topDown), a);
    Load(BuildBmp(bottomUp), b);
    ASSERT_EQ(a.Height(), 3);
    ASSERT_EQ(a.PixelFormat(), pf24bit);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(Row(a, y, 9), top[static_cast<std::size_t>(y)]);
        EXPECT_EQ(Row(b, y, 9), top[static_cast<std::size_t>(y)]);
    }
}

struct FormatCase {
    const char* name;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::vector<std::uint32_t> masks;
    std::uint32_t headerSize;
    Bytes pixel;  // one pixel as the file stores it
    TPixelFormat format;
    Bytes stored;  // the same pixel as the picture stores it
};

// Without compression 3, 16 bits load as 5-5-5 and 32 bits as stored. Masks that match a native
// layout keep the pixel bytes unchanged, while any other masks expand each pixel to 24 bits.
TEST(BmpLoader, BitFieldsChooseTheFormatTheirMasksMatch) {
    const FormatCase cases[] = {
        {"16 bits, no masks", 16, 0, {}, 40, {0x34, 0x92}, pf15bit, {0x34, 0x92}},
        {"5-6-5", 16, 3, {0xF800, 0x07E0, 0x001F}, 40, {0x34, 0x92}, pf16bit, {0x34, 0x92}},
        {"5-5-5", 16, 3, {0x7C00, 0x03E0, 0x001F}, 40, {0x34, 0x92}, pf15bit, {0x34, 0x92}},
        {"32 bits, no masks", 32, 0, {}, 40, {1, 2, 3, 4}, pf32bit, {1, 2, 3, 4}},
        {"8-8-8", 32, 3, {0xFF0000, 0xFF00, 0xFF}, 40, {1, 2, 3, 4}, pf32bit, {1, 2, 3, 4}},
        {"8-8-8 in a 52-byte header",
         32,
         3,
         {0xFF0000, 0xFF00, 0xFF},
         52,
         {1, 2, 3, 4},
         pf32bit,
         {1, 2, 3, 4}},
        // red in the low byte: expanded to blue, green, red
        {"8-8-8 reversed", 32, 3, {0xFF, 0xFF00, 0xFF0000}, 40, {1, 2, 3, 4}, pf24bit, {3, 2, 1}},
        // 0x0F48: red 15 → 255, green 4 → 68, blue 8 → 136
        {"4-4-4", 16, 3, {0x0F00, 0x00F0, 0x000F}, 40, {0x48, 0x0F}, pf24bit, {136, 68, 255}},
        // 10-10-10: red 1023 → 255, green 512 → 128 (127.6 rounded), blue 1 → 0
        {"10-10-10",
         32,
         3,
         {0x3FF00000, 0x000FFC00, 0x000003FF},
         40,
         {0x01, 0x00, 0xF8, 0x3F},
         pf24bit,
         {0, 128, 255}},
    };
    // Each case is a single pixel, so the row holds exactly that pixel's stored bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpLayout layout;
        layout.headerSize = c.headerSize;
        layout.width = 1;
        layout.height = 1;
        layout.bitCount = c.bitCount;
        layout.compression = c.compression;
        layout.masks = c.masks;
        layout.pixels = Rows({c.pixel});
        TBitmap picture;
        Load(BuildBmp(layout), picture);
        EXPECT_EQ(picture.PixelFormat(), c.format);
        EXPECT_EQ(Row(picture, 0, static_cast<int>(c.stored.size())), c.stored);
    }
}

TEST(BmpLoader, MalformedFilesAreRefused) {
    // Builds a valid file, then lets each case alter one layout field before the file is built.
    const auto with = [](auto change) {
        BmpLayout layout;
        layout.palette = Ramp(256);
        layout.pixels = Rows({{1, 2}, {3, 4}});
        change(layout);
        return BuildBmp(layout);
    };
    const Bytes valid = with([](BmpLayout&) {});
    // Overwrites a 32-bit field of the valid file in place. Offset 14 is the header size, 30 the
    // compression and 46 the colours used. Writing at 28 sets the bit count to 4 and the
    // compression's low half to 1 in one call.
    const auto patched = [&](std::size_t at, std::uint32_t value) {
        Bytes file = valid;
        Put32(file, at, value);
        return file;
    };
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"signature BA", with([](BmpLayout& s) { s.signature = "BA"; })},
        {"two planes", with([](BmpLayout& s) { s.planes = 2; })},
        {"no planes", with([](BmpLayout& s) { s.planes = 0; })},
        {"2 bits per pixel", with([](BmpLayout& s) { s.bitCount = 2; })},
        {"64 bits per pixel", with([](BmpLayout& s) { s.bitCount = 64; })},
        {"header size 8", patched(14, 8)},
        {"header size 14", patched(14, 14)},
        {"header size 18", patched(14, 18)},
        {"header size 66", patched(14, 66)},
        {"header size 0xFFFFFFFF", patched(14, 0xFFFFFFFF)},
        {"zero width", with([](BmpLayout& s) { s.width = 0; })},
        {"negative width", with([](BmpLayout& s) { s.width = -2; })},
        {"zero height", with([](BmpLayout& s) { s.height = 0; })},
        {"height INT32_MIN", with([](BmpLayout& s) { s.height = INT32_MIN; })},
        {"RLE8 on 4 bits", patched(28, 4 | 1u << 16)},
        {"RLE4 on 8 bits", patched(30, 2)},
        {"top-down RLE8", with([](BmpLayout& s) {
             s.compression = 1;
             s.height = -2;
         })},
        {"bit fields on 8 bits", patched(30, 3)},
        {"bit fields on 24 bits", with([](BmpLayout& s) {
             s.compression = 3;
             s.bitCount = 24;
             s.masks = {0xFF0000, 0xFF00, 0xFF};
         })},
        {"JPEG", patched(30, 4)},
        {"compression 7", patched(30, 7)},
        {"colour table past the end of the file", patched(46, 0xFF000006)},
        {"cut inside the file header", Bytes(valid.begin(), valid.begin() + 5)},
        {"cut inside the info header", Bytes(valid.begin(), valid.begin() + 30)},
        {"cut inside the colour table", Bytes(valid.begin(), valid.begin() + 500)},
        {"only B", Bytes{'B'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap picture;
        // Every case must fail with EInvalidGraphic carrying the same message, whatever the cause.
        EXPECT_THROW_MSG_EQ(Load(c.file, picture), EInvalidGraphic, kInvalid);
    }
}

// Compression 6 carries a fourth, alpha mask. The 40-byte header puts the masks after it.
TEST(BmpLoader, InvalidMasksAreRefused) {
    const struct {
        const char* name;
        std::uint16_t bitCount;
        std::uint32_t compression;
        std::vector<std::uint32_t> masks;
    } cases[] = {
        {"empty blue", 16, 3, {0xFF00, 0x00FF, 0}},
        {"overlapping", 16, 3, {0xF800, 0x0FE0, 0x001F}},
        {"not contiguous", 32, 3, {0xFF00FF, 0xFF00, 0xFF000000}},
        {"past 16 bits", 16, 3, {0x1F0000, 0x07E0, 0x001F}},
        {"alpha overlaps", 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF0000FF}},
        {"alpha not contiguous", 32, 6, {0xFF0000, 0xFF00, 0xFF, 0x81000000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpLayout layout;
        layout.bitCount = c.bitCount;
        layout.compression = c.compression;
        layout.masks = c.masks;
        // 16 bytes are enough for two 32-bit rows of two pixels, so only the masks can cause the
        // refusal.
        layout.pixels = Bytes(16, 0x55);
        TBitmap picture;
        EXPECT_THROW_MSG_EQ(Load(BuildBmp(layout), picture), EInvalidGraphic, kInvalid);
    }
}

// A picture and a mask that both hold pixels beforehand show the empty stream clearing both. The
// palette is dropped too, and OnChange fires exactly once.
TEST(BmpLoader, EmptyStreamGivesAnEmptyPicture) {
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(4, 4);
    TBitmap mask;
    mask.SetPixelFormat(pf8bit);
    mask.SetSize(4, 4);
    int changes = 0;
    picture.SetOnChange([&](TObject*) { ++changes; });
    Load({}, picture, &mask);
    EXPECT_TRUE(picture.Empty());
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(picture.Palette(), nullptr);
    EXPECT_TRUE(mask.Empty());
    EXPECT_EQ(changes, 1);
}

TEST(BmpLoader, ShortFilesLeaveTheMissingRowsZero) {
    // Rows 2 bytes wide padded to 4; the file ends inside the third stored row.
    const Bytes stored = Rows({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
    for (const bool bottomUp : {true, false}) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        BmpLayout layout;
        layout.height = bottomUp ? 4 : -4;
        layout.palette = Ramp(256);
        layout.pixels = Bytes(stored.begin(), stored.begin() + 9);
        TBitmap picture;
        Load(BuildBmp(layout), picture);
        ASSERT_EQ(picture.Height(), 4);
        // In storage order: two whole rows, the first byte of the third, then nothing.
        const std::vector<Bytes> expected = {{1, 2}, {3, 4}, {5, 0}, {0, 0}};
        for (int i = 0; i < 4; ++i) {
            // Stored row i is picture row 3 − i when bottom-up and row i when top-down.
            const int y = bottomUp ? 3 - i : i;
            EXPECT_EQ(Row(picture, y, 2), expected[static_cast<std::size_t>(i)])
                << "stored row " << i;
        }
    }
}

TEST(BmpLoader, DeclaredImageSizeLimitsThePixelsRead) {
    BmpLayout layout;
    layout.palette = Ramp(256);
    // The header's image size caps the bytes read even though the file holds both rows.
    layout.imageSize = 4;  // one row of the two
    layout.pixels = Rows({{1, 2}, {3, 4}});
    TBitmap picture;
    Load(BuildBmp(layout), picture);
    // Row 1 is the bottom row, which the file stores first.
    EXPECT_EQ(Row(picture, 1, 2), (Bytes{1, 2}));
    EXPECT_EQ(Row(picture, 0, 2), (Bytes{0, 0}));
}

// A file cut short converts with the rows it lacks left zero; the caller is
// told how many, counting a row whose pixels are all there (its padding or not)
// as present, and run-length data as short only when it stops before its end
// mark and its top row.
TEST(BmpLoader, TellsHowManyRowsThePixelDataLeavesOut) {
    // Builds an uncompressed file of the given size cut to `bytes` pixel bytes, never past the
    // whole. The stride rounds width × bits up to 32 bits: 24 bits at width 3 is 96 bits, or 12
    // bytes.
    const auto stored = [](std::uint16_t bits, int width, int height, std::size_t bytes) {
        BmpLayout layout;
        layout.bitCount = bits;
        layout.width = width;
        layout.height = height;
        if (bits <= 8) layout.palette = Ramp(1 << bits);
        const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
        layout.pixels = Bytes(std::min(bytes, stride * static_cast<std::size_t>(height)), 0x5A);
        return layout;
    };
    // Compression 1 for 8 bits and 2 for 4 bits, with the raw run-length data as the pixels.
    const auto rle = [](std::uint16_t bits, int width, int height, Bytes data) {
        BmpLayout layout;
        layout.bitCount = bits;
        layout.compression = bits == 8 ? 1 : 2;
        layout.width = width;
        layout.height = height;
        layout.palette = Ramp(1 << bits);
        layout.pixels = std::move(data);
        return layout;
    };
    // 16 bits at width 3 is 48 bits, an 8-byte stride, so 16 bytes cover two of the four rows.
    BmpLayout declaredSmall = stored(8, 2, 2, 8);
    declaredSmall.imageSize = 4;  // one row of the two
    BmpLayout bitFields = stored(16, 3, 4, 8 * 2);
    bitFields.compression = 3;
    bitFields.masks = {0xF800, 0x07E0, 0x001F};
    const struct {
        const char* name;
        BmpLayout layout;
        int missing;
    } cases[] = {
        {"24 bits, whole", stored(24, 3, 4, 48), 0},
        {"24 bits, two rows and a part", stored(24, 3, 4, 2 * 12 + 5), 2},
        {"24 bits, the last row without its padding", stored(24, 3, 4, 48 - 3), 0},
        {"24 bits, no pixels at all", stored(24, 3, 4, 0), 4},
        {"8 bits with a palette, one row and a byte", stored(8, 2, 3, 5), 2},
        {"8 bits, the declared image size ends first", declaredSmall, 1},
        {"4 bits, half the rows", stored(4, 9, 6, 3 * 8), 3},
        {"1 bit, whole", stored(1, 40, 2, 16), 0},
        {"16-bit bit fields, two rows", bitFields, 2},
        {"RLE8 ending in its second row without an end mark", rle(8, 3, 3, {3, 1, 0, 0, 2, 2}), 2},
        {"RLE8 whose last row fills the width without an end mark",
         rle(8, 2, 2, {2, 1, 0, 0, 2, 2}), 0},
        {"RLE8 ending at the top row's end of line", rle(8, 2, 2, {2, 1, 0, 0, 2, 2, 0, 0}), 0},
        {"RLE8 with an end mark after the first row", rle(8, 3, 3, {3, 1, 0, 1}), 0},
        {"RLE8 with nothing at all", rle(8, 3, 3, {}), 3},
        {"RLE4 ending in its first row", rle(4, 4, 2, {2, 0x12}), 2},
    };
    // Worked counts: 29 bytes of 12-byte rows fill two rows and start a third, which leaves 2 rows
    // missing. 45 bytes lack only the last row's padding, so nothing is missing. In the RLE8 case
    // {3,1,0,0,2,2}, the data fills row one, ends the line, then stops two pixels into row two of
    // three, so 2 rows are missing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream;
        const Bytes file = BuildBmp(c.layout);
        stream.WriteBuffer(file.data(), file.size());
        stream.SetPosition(0);
        TBitmap picture;
        TBmpLoadReport report;
        // Starting at −1 shows that the load itself wrote the count, even when it is zero.
        report.MissingRows = -1;
        LoadBmp(stream, picture, nullptr, report);
        EXPECT_EQ(report.MissingRows, c.missing);
        EXPECT_EQ(picture.Height(), c.layout.height);
    }
}

struct RleCase {
    const char* name;
    std::uint16_t bitCount;
    int width;
    Bytes data;
    std::vector<Bytes> rows;  // bottom row first, as the data fills them
};

// Run-length pairs are (count, index) runs. An escape 0 then 0 ends the line, 0 then 1 ends the
// bitmap, 0 then 2 with dx and dy moves the position, and 0 then n ≥ 3 starts an absolute run of n
// pixels padded to an even byte count. Runs past the width or past the top row are clipped.
TEST(BmpLoader, RunLengthDataIsDecodedAndClipped) {
    const RleCase cases[] = {
        {"RLE8 run clipped at the edge", 8, 3, {5, 7, 0, 1}, {{7, 7, 7}, {0, 0, 0}}},
        {"RLE8 runs continue without end of line",
         8,
         3,
         {2, 7, 2, 8, 0, 1},
         {{7, 7, 8}, {0, 0, 0}}},
        {"RLE8 end of line", 8, 3, {1, 5, 0, 0, 2, 6, 0, 1}, {{5, 0, 0}, {6, 6, 0}}},
        {"RLE8 absolute run with padding",
         8,
         3,
         {0, 3, 1, 2, 3, 0xEE, 0, 0, 1, 4},
         {{1, 2, 3}, {4, 0, 0}}},
        {"RLE8 absolute run clipped", 8, 2, {0, 3, 1, 2, 3, 0, 0, 0, 1, 9}, {{1, 2}, {9, 0}}},
        {"RLE8 delta", 8, 3, {0, 2, 1, 1, 1, 9, 0, 1}, {{0, 0, 0}, {0, 9, 0}}},
        {"RLE8 delta past the edge",
         8,
         3,
         {0, 2, 200, 0, 3, 9, 0, 0, 1, 4},
         {{0, 0, 0}, {4, 0, 0}}},
        {"RLE8 end of bitmap", 8, 3, {1, 5, 0, 1, 3, 7}, {{5, 0, 0}, {0, 0, 0}}},
        {"RLE8 data past the top row",
         8,
         1,
         {1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 2, 0, 9, 1, 4},
         {{1}, {2}}},
        {"RLE8 absolute run cut by the end of data", 8, 3, {0, 5, 1, 2}, {{1, 2, 0}, {0, 0, 0}}},
        {"RLE4 run alternates nibbles, clipped", 4, 3, {5, 0x12, 0, 1}, {{0x12, 0x10}, {0, 0}}},
        {"RLE4 absolute run of 3", 4, 4, {0, 3, 0x12, 0x30, 1, 0x55, 0, 1}, {{0x12, 0x35}, {0, 0}}},
        {"RLE4 absolute run of 5 with padding",
         4,
         6,
         {0, 5, 0x12, 0x34, 0x50, 0xEE, 0, 0, 1, 0x77},
         {{0x12, 0x34, 0x50}, {0x70, 0, 0}}},
        {"RLE4 delta and end of line",
         4,
         4,
         {0, 2, 3, 0, 1, 0xA0, 0, 0, 2, 0xBC},
         {{0, 0x0A}, {0xBC, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpLayout layout;
        layout.bitCount = c.bitCount;
        layout.compression = c.bitCount == 8 ? 1 : 2;
        layout.width = c.width;
        layout.height = static_cast<std::int32_t>(c.rows.size());
        // Full-size palettes, so the checks on entries below only test that the loader kept them.
        layout.palette = Ramp(c.bitCount == 8 ? 256 : 16);
        layout.pixels = c.data;
        TBitmap picture;
        Load(BuildBmp(layout), picture);
        EXPECT_EQ(picture.PixelFormat(), c.bitCount == 8 ? pf8bit : pf4bit);
        EXPECT_EQ(Entries(picture).size(), c.bitCount == 8 ? 256u : 16u);
        const int rows = static_cast<int>(c.rows.size());
        for (int i = 0; i < rows; ++i) {
            const Bytes& want = c.rows[static_cast<std::size_t>(i)];
            // The expected rows are listed bottom first, so list entry i is picture row rows − 1 −
            // i.
            EXPECT_EQ(Row(picture, rows - 1 - i, static_cast<int>(want.size())), want)
                << "row " << i;
        }
    }
}

// Each case declares a store of at least 2^31 bytes. 65536 one-byte pixels × 32768 rows = 2^31. At
// 1 bit, a width of INT32_MAX pads to 2^28 bytes, and 8 rows make 2^31. A one-pixel 24-bit row
// pads to 4 bytes, so INT32_MAX rows go past the limit.
TEST(BmpLoader, PixelStoresOfTwoGigabytesAreRefused) {
    const struct {
        const char* name;
        std::uint16_t bitCount;
        std::int32_t width;
        std::int32_t height;
    } cases[] = {
        {"8 bits, 65536 x 32768: exactly 2^31 bytes", 8, 65536, 32768},
        {"32 bits, 16384 x -32768", 32, 16384, -32768},
        {"1 bit, the widest row, 8 rows", 1, INT32_MAX, 8},
        {"24 bits, one pixel wide, tallest", 24, 1, INT32_MAX},
        {"RLE8, 65536 x 32768", 8, 65536, 32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpLayout layout;
        layout.bitCount = c.bitCount;
        layout.width = c.width;
        layout.height = c.height;
        if (std::string(c.name).starts_with("RLE")) layout.compression = 1;
        if (c.bitCount <= 8) layout.palette = Ramp(1 << c.bitCount);
        // Only 64 pixel bytes exist, so the refusal must come from the declared dimensions and not
        // from reading.
        layout.pixels = Bytes(64, 1);
        TBitmap picture;
        EXPECT_THROW_MSG_EQ(Load(BuildBmp(layout), picture), EInvalidGraphic, kInvalid);
    }
}

TEST(BmpLoader, PixelDataOffsetIsFollowedWhenItCanBeRight) {
    const Bytes pixels = Rows({{1, 2}, {3, 4}});
    const struct {
        const char* name;
        std::uint32_t gap;
        std::optional<std::uint32_t> offset;
        Bytes topRow;
        Bytes bottomRow;
    } cases[] = {
        {"gap after the colour table", 8, std::nullopt, {3, 4}, {1, 2}},
        // The pixels are then taken to follow the table, where the gap's zeros are.
        {"offset inside the colour table", 8, 100, {0, 0}, {0, 0}},
        {"offset before the headers", 0, 2, {3, 4}, {1, 2}},
        // 14 + 40 + 1024 + 8 bytes: at or past the end there are no pixels,
        // whatever lies between the table and the end.
        {"offset past the end of the file", 8, 100000, {0, 0}, {0, 0}},
        {"offset at the end of the file", 0, 1086, {0, 0}, {0, 0}},
        {"offset one past the end of the file", 0, 1087, {0, 0}, {0, 0}},
        {"offset on the last stored row", 0, 1082, {0, 0}, {3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpLayout layout;
        layout.palette = Ramp(256);
        layout.gap = c.gap;
        layout.dataOffset = c.offset;
        layout.pixels = pixels;
        TBitmap picture;
        const Bytes file = BuildBmp(layout);
        // The file is 14 + 40 + 1024 + 8 = 1086 bytes plus the gap, which the offsets in the cases
        // rely on.
        ASSERT_EQ(file.size(), 1086u + c.gap);
        Load(file, picture);
        // Offset 1082 points at the last stored row, so its bytes {3,4} fill the first stored row
        // (the bottom), and the top row stays zero.
        EXPECT_EQ(Row(picture, 0, 2), c.topRow);
        EXPECT_EQ(Row(picture, 1, 2), c.bottomRow);
    }
}

// The table's size follows from the pixel offset: (14 + 12 + 60 − 26) / 3 = 20 entries. Pixel
// value 19 addresses the last of them.
TEST(BmpLoader, CoreHeaderTableEndsWhereThePixelsStart) {
    // A core header cannot declare a short colour table; its pixel offset can.
    BmpLayout layout;
    layout.headerSize = 12;
    layout.palette = Ramp(20);
    layout.pixels = Rows({{1, 2}, {3, 19}});
    TBitmap picture;
    Load(BuildBmp(layout), picture);
    EXPECT_EQ(Entries(picture).size(), 20u);
    EXPECT_EQ(Row(picture, 0, 2), (Bytes{3, 19}));
}

// A colours-used count beyond what the bits address is cut to 256 for 8 bits and 16 for 4 bits.
// With 24 bits, 300 entries also keep 256.
TEST(BmpLoader, ColourTablesAreCutToWhatThePixelsAddress) {
    const struct {
        const char* name;
        std::uint16_t bitCount;
        std::uint32_t colorsUsed;
        std::size_t entries;
    } cases[] = {
        {"8 bits, 300 colours", 8, 300, 256}, {"4 bits, 20 colours", 4, 20, 16},
        {"8 bits, 3 colours", 8, 3, 3},       {"24 bits, 300 colours", 24, 300, 256},
        {"24 bits, no table", 24, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpLayout layout;
        layout.bitCount = c.bitCount;
        layout.colorsUsed = c.colorsUsed;
        layout.palette = Ramp(static_cast<int>(c.colorsUsed));
        // Two pixels need 6 bytes at 24 bits, padded to 8. At 8 or 4 bits they fit in 4.
        const std::size_t stride = c.bitCount == 24 ? 8 : 4;  // two pixels
        layout.pixels = Bytes(stride, 0x21);
        // The bottom row is filled with 0x21 and the top row with 0x43. Reading 0x43 at the top
        // proves the pixels were found after all declared entries, not after the ones kept.
        layout.pixels.resize(2 * stride, 0x43);
        TBitmap picture;
        Load(BuildBmp(layout), picture);
        const auto entries = Entries(picture);
        ASSERT_EQ(entries.size(), c.entries);
        if (!entries.empty()) {
            const int last = static_cast<int>(c.entries) - 1;
            // The expected last entry follows Ramp. For 3 colours it is red 2, green 253 and blue
            // 14.
            const TPaletteEntry want{static_cast<std::uint8_t>(last),
                                     static_cast<std::uint8_t>(255 - last),
                                     static_cast<std::uint8_t>(last * 7), 0};
            EXPECT_EQ(entries.back(), want);
        }
        EXPECT_EQ(picture.ScanLine(0)[0], 0x43) << "the pixels follow the whole table";
    }
}

struct AlphaCase {
    const char* name;
    std::uint32_t headerSize;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::vector<std::uint32_t> masks;
    Bytes pixels;  // two pixels of one row
    TPixelFormat format;
    std::optional<Bytes> mask;  // 255 minus alpha; nothing for no mask
};

TEST(BmpLoader, AlphaChannelsBecomeMasks) {
    const std::vector<std::uint32_t> argb = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    // Worked mask values: alpha 0x40 gives 255 − 0x40 = 0xBF, and alpha 0xFF gives 0. In the 5-5-5
    // case the pixel 0xFFFF has its alpha bit set and gives 0, while 0x7FFF gives 255. Alpha that
    // is zero in every pixel, masks without an alpha field, and compression 0 all leave the mask
    // empty.
    const AlphaCase cases[] = {
        {"32 bits, 56-byte header",
         56,
         32,
         3,
         argb,
         {1, 2, 3, 0xFF, 4, 5, 6, 0x40},
         pf32bit,
         Bytes{0, 0xBF}},
        {"32 bits, 124-byte header",
         124,
         32,
         3,
         argb,
         {1, 2, 3, 0, 4, 5, 6, 0x80},
         pf32bit,
         Bytes{255, 0x7F}},
        {"alpha in the low byte, expanded",
         124,
         32,
         3,
         {0xFF000000, 0xFF0000, 0xFF00, 0xFF},
         {0x10, 3, 2, 1, 0xFF, 3, 2, 1},
         pf24bit,
         Bytes{0xEF, 0}},
        {"16 bits 5-5-5 with 1-bit alpha",
         124,
         16,
         3,
         {0x7C00, 0x03E0, 0x001F, 0x8000},
         {0xFF, 0xFF, 0xFF, 0x7F},
         pf15bit,
         Bytes{0, 255}},
        {"alpha bit fields after a 40-byte header",
         40,
         32,
         6,
         argb,
         {1, 2, 3, 0x11, 4, 5, 6, 0},
         pf32bit,
         Bytes{0xEE, 255}},
        {"alpha zero everywhere",
         124,
         32,
         3,
         argb,
         {1, 2, 3, 0, 4, 5, 6, 0},
         pf32bit,
         std::nullopt},
        {"no alpha in a 40-byte header",
         40,
         32,
         3,
         {0xFF0000, 0xFF00, 0xFF},
         {1, 2, 3, 0x11, 4, 5, 6, 0},
         pf32bit,
         std::nullopt},
        {"uncompressed, mask fields ignored",
         124,
         32,
         0,
         argb,
         {1, 2, 3, 0x11, 4, 5, 6, 0},
         pf32bit,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpLayout layout;
        layout.headerSize = c.headerSize;
        layout.bitCount = c.bitCount;
        layout.compression = c.compression;
        layout.masks = c.masks;
        layout.height = 1;
        layout.pixels = Rows({c.pixels});
        const Bytes file = BuildBmp(layout);
        TBitmap picture, mask;
        mask.SetPixelFormat(pf24bit);
        // The mask starts with pixels, so an empty mask afterwards shows the load cleared it.
        mask.SetSize(9, 9);  // replaced or cleared by every load
        Load(file, picture, &mask);
        EXPECT_EQ(picture.PixelFormat(), c.format);
        if (!c.mask) {
            EXPECT_TRUE(mask.Empty());
            continue;
        }
        ASSERT_FALSE(mask.Empty());
        EXPECT_EQ(mask.PixelFormat(), pf8bit);
        EXPECT_EQ(mask.Width(), 2);
        EXPECT_EQ(mask.Height(), 1);
        EXPECT_EQ(Row(mask, 0, 2), *c.mask);
        const auto grey = Entries(mask);
        ASSERT_EQ(grey.size(), 256u);
        // The mask carries a grey palette in which entry n is n, n, n.
        EXPECT_EQ(grey[200], (TPaletteEntry{200, 200, 200, 0}));

        TBitmap plain;  // loading without a mask gives the same picture
        Load(file, plain);
        // Whole strides are compared, padding included.
        EXPECT_EQ(Row(plain, 0, plain.Stride()), Row(picture, 0, picture.Stride()));
    }
}

TEST(BmpLoader, MaskRowsFollowThePictureRows) {
    BmpLayout layout;
    layout.headerSize = 124;
    layout.bitCount = 32;
    layout.compression = 3;
    layout.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    layout.width = 1;
    layout.height = 2;
    // The bottom row is stored first and is opaque, so its mask value is 0 at picture row 1. The
    // transparent top row gives 255 at row 0.
    layout.pixels = Rows({{0, 0, 0, 0xFF}, {0, 0, 0, 0}});  // bottom row opaque, top transparent
    TBitmap picture, mask;
    Load(BuildBmp(layout), picture, &mask);
    ASSERT_EQ(mask.Height(), 2);
    EXPECT_EQ(mask.ScanLine(0)[0], 255);
    EXPECT_EQ(mask.ScanLine(1)[0], 0);
}

TEST(BmpLoader, ChangeIsAnnouncedOnceAndFailuresKeepTheOldPicture) {
    BmpLayout layout;
    layout.palette = Ramp(256);
    layout.pixels = Rows({{1, 2}, {3, 4}});
    TBitmap picture;
    int changes = 0;
    picture.SetOnChange([&](TObject*) { ++changes; });
    Load(BuildBmp(layout), picture);
    EXPECT_EQ(changes, 1);

    // The second file has a new width and is invalid because of its two planes. A picture or mask
    // half-changed by the failed load would show in the checks below.
    layout.width = 3;
    layout.planes = 2;
    TBitmap mask;
    mask.SetPixelFormat(pf8bit);
    mask.SetSize(5, 5);
    EXPECT_THROW_MSG_EQ(Load(BuildBmp(layout), picture, &mask), EInvalidGraphic, kInvalid);
    // No further OnChange fires, and the picture keeps its earlier width and top row, as the mask
    // keeps its own width.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picture.Width(), 2);
    EXPECT_EQ(Row(picture, 0, 2), (Bytes{3, 4}));
    EXPECT_EQ(mask.Width(), 5);
}

TEST(BmpLoader, StreamThatDeliversLessThanItsSizeRaisesAReadError) {
    BmpLayout layout;
    layout.bitCount = 24;
    layout.width = 16;
    layout.height = 16;
    layout.pixels = Bytes(16 * 48, 0x5A);
    Bytes file = BuildBmp(layout);
    TBitmap picture;
    picture.SetPixelFormat(pf8bit);
    picture.SetSize(3, 3);
    // The stream stops delivering at 20 bytes, inside the info header, at 60 bytes, inside the
    // pixels after the 54 bytes of headers, and one byte short of the end.
    for (const std::size_t limit : {std::size_t{20}, std::size_t{60}, file.size() - 1}) {
        SCOPED_TRACE(limit);
        test::TFailingReadStream stream(file, limit);
        try {
            LoadBmp(stream, picture, nullptr);
            ADD_FAILURE() << "loaded from a stream that ends early";
        } catch (const EReadError&) {
        } catch (const EInvalidGraphic& e) {
            // An EInvalidGraphic is also accepted, provided it carries the usual message. In every
            // case the picture keeps its 3-pixel width.
            EXPECT_EQ(e.Message(), kInvalid);
        }
        EXPECT_EQ(picture.Width(), 3);
    }
}

TEST(BmpLoader, LoadsFromTheStreamsPosition) {
    BmpLayout layout;
    layout.palette = Ramp(256);
    layout.gap = 4;  // the offset is counted from the file's start, not the stream's
    layout.pixels = Rows({{1, 2}, {3, 4}});
    const Bytes file = BuildBmp(layout);
    TMemoryStream stream;
    // Seven junk bytes come before the file, and loading starts at the file's first byte. The
    // 4-byte gap makes the data offset differ from where the pixels would follow the table, so an
    // offset counted from the wrong start would read the wrong bytes.
    const Bytes junk(7, 0xCC);
    stream.WriteBuffer(junk.data(), junk.size());
    stream.WriteBuffer(file.data(), file.size());
    stream.SetPosition(7);
    TBitmap picture;
    picture.LoadFromStream(stream);
    EXPECT_EQ(Row(picture, 0, 2), (Bytes{3, 4}));
}

TEST(BmpLoader, LoadFromFileReadsTheFileAndNamesAMissingOne) {
    test::TempDir dir;
    BmpLayout layout;
    layout.palette = Ramp(256);
    layout.pixels = Rows({{1, 2}, {3, 4}});
    {
        TMemoryStream stream;
        const Bytes file = BuildBmp(layout);
        stream.WriteBuffer(file.data(), file.size());
        // The name holds non-ASCII characters and a space, so the path must reach the file system
        // unchanged.
        stream.SaveToFile(dir.File("絵 1.bmp"));
    }
    TBitmap picture;
    picture.LoadFromFile(dir.File("絵 1.bmp"));
    EXPECT_EQ(Row(picture, 1, 2), (Bytes{1, 2}));

    const std::string missing = dir.File("無い.bmp");
    // The message names the missing path, and the failed open leaves the loaded picture as it was.
    EXPECT_THROW_MSG_EQ(picture.LoadFromFile(missing), EFOpenError,
                        "ファイル " + missing + " は開けません");
    EXPECT_EQ(picture.Width(), 2);
}

}  // namespace
}  // namespace kelvo
