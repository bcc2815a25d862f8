// The writer's chunks byte for byte: sequence, framing, ancillary contents,
// IDAT splitting, and what reaches the target when writing fails or stops.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "platform/memory_stream.h"
#include "png/png_colors.h"
#include "png/png_write_stream.h"
#include "png/rodovo.h"
#include "png/rodovo_error.h"
#include "tests/support/bitmap_pictures.h"
#include "tests/support/expect_message.h"
#include "tests/support/failing_stream.h"
#include "tests/support/png_oracle.h"

namespace kelvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Write(TRODOVOWriteStream& writer, TBitmap& picture) {
    TMemoryStream out;
    writer.WriteToStream(picture, out);
    return {out.Memory(), out.Memory() + out.Size()};
}

std::vector<test::PngChunk> Chunks(const Bytes& png) {
    return test::ReadPngChunks(png);
}

// Runs of consecutive IDAT chunks collapse into one entry, so IHDR, IDAT, IDAT, IEND becomes IHDR,
// IDAT, IEND, whatever IDAT size is in use.
std::vector<std::string> Types(const std::vector<test::PngChunk>& chunks) {
    std::vector<std::string> types;
    for (const auto& c : chunks)
        if (types.empty() || c.type != "IDAT" || types.back() != "IDAT") types.push_back(c.type);
    return types;
}

// Returns the first chunk of that type, or nullptr if there is none.
const test::PngChunk* Find(const std::vector<test::PngChunk>& chunks, const std::string& type) {
    for (const auto& c : chunks)
        if (c.type == type) return &c;
    return nullptr;
}

// An absent chunk and an empty one both give empty bytes, so tests that need to tell them apart
// use Find.
Bytes Data(const std::vector<test::PngChunk>& chunks, const std::string& type) {
    const test::PngChunk* c = Find(chunks, type);
    return c ? c->data : Bytes{};
}

Bytes Text(const std::string& s) {
    return {s.begin(), s.end()};
}

// Builds an 8-bit picture with a 16-entry palette: entry i has red i, and entry 5 is replaced by
// the given colour. A PLTE built from it therefore holds 16 × 3 = 48 bytes.
std::unique_ptr<TBitmap> Palette8WithEntry5(TColor colour) {
    auto picture = test::MakePicture(8, 4, 4, 3);
    TLogPalette palette;
    for (int i = 0; i < 16; ++i)
        palette.palPalEntry.push_back({static_cast<std::uint8_t>(i), 0, 0, 0});
    palette.palPalEntry[5] = {RedOf(colour), GreenOf(colour), BlueOf(colour), 0};
    picture->SetPalette(CreatePalette(palette));
    // Pixels within the 16 entries, so that the palette is written as it stands.
    for (std::uint8_t& pixel : picture->PixelStore()) pixel &= 0x0F;
    return picture;
}

// A writer left at its defaults writes no gAMA. It still writes tIME, a Software tEXt and the kvLR
// chunk.
TEST(WriterChunks, TrueColourDefaultsGiveTheFixedSequence) {
    auto picture = test::MakePicture(24, 5, 3, 1);
    TRODOVOWriteStream writer;
    const Bytes png = Write(writer, *picture);
    const auto chunks = Chunks(png);
    EXPECT_EQ(Types(chunks),
              (std::vector<std::string>{"IHDR", "tIME", "tEXt", "kvLR", "IDAT", "IEND"}));
    // The IHDR holds width 5 and height 3 as big-endian words, then depth 8, colour type 2 (true
    // colour), and zero compression, filter and interlace bytes.
    EXPECT_EQ(Data(chunks, "IHDR"), (Bytes{0, 0, 0, 5, 0, 0, 0, 3, 8, 2, 0, 0, 0}));
    EXPECT_EQ(Data(chunks, "tEXt"), Text(std::string("Software") + '\0' + "RODOVO ver 3.4"));
    EXPECT_EQ(Data(chunks, "kvLR"), (Bytes{'Z', 'P', 'K', '3', 0, 0, 0, 0}));
    for (const auto& c : chunks) {
        // Each CRC covers the four type bytes and then the data, as the PNG format defines it.
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(c.type.data()), 4);
        if (!c.data.empty()) crc = crc32(crc, c.data.data(), static_cast<uInt>(c.data.size()));
        EXPECT_EQ(c.crc, crc) << c.type;
    }
    // These are the CRC bytes of an empty IEND, so the file must end with IEND.
    EXPECT_EQ(Bytes(png.end() - 4, png.end()), (Bytes{0xAE, 0x42, 0x60, 0x82}));

    // tIME is now, in UTC.
    const Bytes t = Data(chunks, "tIME");
    ASSERT_EQ(t.size(), 7u);
    using namespace std::chrono;
    // The year is rebuilt from two big-endian bytes and read as UTC, then compared with the clock,
    // allowing 5 seconds.
    const sys_seconds stamp = sys_days{year{t[0] << 8 | t[1]} / t[2] / t[3]} + hours{t[4]} +
                              minutes{t[5]} + seconds{t[6]};
    const std::time_t written = system_clock::to_time_t(stamp);
    EXPECT_LE(std::abs(static_cast<long>(std::time(nullptr) - written)), 5);
}

// An image object saved with SaveToStream adds gAMA, which the bare writer left out above. It
// comes right after kvLR.
TEST(WriterChunks, ImageObjectDefaultsAddGammaAfterThePrivateChunk) {
    TRODOVO image;
    auto picture = test::MakePicture(24, 2, 2, 1);
    image.Assign(picture.get());
    TMemoryStream out;
    image.SaveToStream(out);
    const auto chunks = Chunks(Bytes(out.Memory(), out.Memory() + out.Size()));
    EXPECT_EQ(Types(chunks),
              (std::vector<std::string>{"IHDR", "tIME", "tEXt", "kvLR", "gAMA", "IDAT", "IEND"}));
    // Gamma is stored × 100000, so 0.45455 becomes 45455 = 0xB18F.
    EXPECT_EQ(Data(chunks, "gAMA"), (Bytes{0, 0, 0xB1, 0x8F}));  // 45455
    const Bytes ihdr = Data(chunks, "IHDR");
    // IHDR byte 12 is the interlace method.
    EXPECT_EQ(ihdr[12], 0);  // no interlacing
}

TEST(WriterChunks, AncillaryChunksInOrderWithTheirContents) {
    auto picture = test::MakePicture(24, 3, 2, 5);
    const TPNGChromaticities chrm{31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
    const TPNGGIFControl gif{1, 0, 0, 10};
    const TPNGTime time{2024, 2, 29, 23, 59, 60};
    TRODOVOWriteStream writer;
    writer.Comment = "こんにちは";
    writer.UseCurrentTime = false;
    writer.ModifiedTime = &time;
    writer.Chromaticities = &chrm;
    writer.GIFControl = &gif;
    writer.Gamma = 1.0 / 2.2;
    writer.SignificantBits = 7 | 6 << 8 | 5 << 16;
    writer.BackgroundColor = 0x00332211;
    writer.TransparentColor = 0x00665544;
    writer.PhysUnit = 2;
    writer.PhysX = 300;
    writer.PhysY = 72;
    const auto chunks = Chunks(Write(writer, *picture));
    // Two tEXt chunks are written. Data returns the first, which is the Comment, so Software comes
    // second.
    EXPECT_EQ(Types(chunks),
              (std::vector<std::string>{"IHDR", "tIME", "tEXt", "tEXt", "kvLR", "gIFg", "gAMA",
                                        "cHRM", "sBIT", "bKGD", "tRNS", "pHYs", "IDAT", "IEND"}));
    // Second 60 is accepted. The year 2024 is written as 0x07E8.
    EXPECT_EQ(Data(chunks, "tIME"), (Bytes{0x07, 0xE8, 2, 29, 23, 59, 60}));
    EXPECT_EQ(Data(chunks, "tEXt"), Text(std::string("Comment") + '\0' + "こんにちは"));
    EXPECT_EQ(Data(chunks, "gIFg"), (Bytes{1, 0, 0, 10}));
    // 1 / 2.2 × 100000 is about 45454.5, and the chunk holds 45454.
    EXPECT_EQ(Data(chunks, "gAMA"), (Bytes{0, 0, 0xB1, 0x8E}));  // 45454
    const Bytes c = Data(chunks, "cHRM");
    ASSERT_EQ(c.size(), 32u);
    // The first 8 bytes are the white point as given: 0x7A26 = 31270 and 0x8084 = 32900.
    EXPECT_EQ(Bytes(c.begin(), c.begin() + 8), (Bytes{0, 0, 0x7A, 0x26, 0, 0, 0x80, 0x84}));
    // SignificantBits is read from the low byte upward, so 7 | 6 << 8 | 5 << 16 gives 7, 6, 5.
    EXPECT_EQ(Data(chunks, "sBIT"), (Bytes{7, 6, 5}));
    // Colours hold red in the low byte, so 0x00332211 becomes the 16-bit samples 0x11, 0x22, 0x33.
    EXPECT_EQ(Data(chunks, "bKGD"), (Bytes{0, 0x11, 0, 0x22, 0, 0x33}));
    EXPECT_EQ(Data(chunks, "tRNS"), (Bytes{0, 0x44, 0, 0x55, 0, 0x66}));
    // Unit 2 converts per-inch values to per-metre: 300 / 0.0254 gives 11811 and 72 / 0.0254 gives
    // 2834 (2834.6 loses its fraction). The unit byte is written as 1.
    EXPECT_EQ(Data(chunks, "pHYs"), (Bytes{0, 0, 0x2E, 0x23, 0, 0, 0x0B, 0x12, 1}));  // 11811, 2834
}

TEST(WriterChunks, LeftOutAncillaryChunks) {
    // Each of these times is out of range (month 13, day 0, hour 24, minute 60, second 61, year
    // 0), and each one drops tIME.
    for (const TPNGTime& time : {TPNGTime{2024, 13, 1, 0, 0, 0}, TPNGTime{2024, 1, 0, 0, 0, 0},
                                 TPNGTime{2024, 1, 1, 24, 0, 0}, TPNGTime{2024, 1, 1, 0, 60, 0},
                                 TPNGTime{2024, 1, 1, 0, 0, 61}, TPNGTime{0, 1, 1, 0, 0, 0}}) {
        auto picture = test::MakePicture(24, 2, 2, 1);
        TRODOVOWriteStream writer;
        writer.UseCurrentTime = false;
        writer.ModifiedTime = &time;
        writer.PhysX = 10;  // pHYs needs both numbers
        // A white point x of 0 drops cHRM, and the all-zero GIF control below drops gIFg.
        const TPNGChromaticities noWhite{0, 32900, 1, 1, 1, 1, 1, 1};
        writer.Chromaticities = &noWhite;
        const TPNGGIFControl quiet{};
        writer.GIFControl = &quiet;
        const auto chunks = Chunks(Write(writer, *picture));
        EXPECT_EQ(Types(chunks),
                  (std::vector<std::string>{"IHDR", "tEXt", "kvLR", "IDAT", "IEND"}));
    }
}

TEST(WriterChunks, PhysicalSizeUnits) {
    struct Row {
        int unit, x, y;
        Bytes want;
    };
    // Units 0 and 1 keep the numbers as given. Unit 2 turns 96 and 72 per inch into 3779 and 2834
    // per metre, with unit byte 1.
    const Row rows[] = {
        {0, 1, 2, {0, 0, 0, 1, 0, 0, 0, 2, 0}},
        {1, 2835, 2835, {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1}},
        {2, 96, 72, {0, 0, 0x0E, 0xC3, 0, 0, 0x0B, 0x12, 1}},  // 3779, 2834
    };
    for (const Row& row : rows) {
        auto picture = test::MakePicture(8, 2, 2, 1);
        TRODOVOWriteStream writer;
        writer.PhysUnit = row.unit;
        writer.PhysX = row.x;
        writer.PhysY = row.y;
        EXPECT_EQ(Data(Chunks(Write(writer, *picture)), "pHYs"), row.want) << "unit " << row.unit;
    }
}

TEST(WriterChunks, SixteenAndFifteenBitPicturesDeclareTheirSignificantBits) {
    struct Row {
        int bits;
        bool masked;
        std::uint8_t colourType;
        Bytes sbit;
    };
    // An accepted mask switches colour type 2 to 6 and adds an 8-bit alpha entry to sBIT.
    const Row rows[] = {{15, false, 2, {5, 5, 5}},
                        {16, false, 2, {5, 6, 5}},
                        {15, true, 6, {5, 5, 5, 8}},
                        {16, true, 6, {5, 6, 5, 8}}};
    for (const Row& row : rows) {
        auto picture = test::MakePicture(row.bits, 3, 3, 2);
        auto mask = test::MakeMask(3, 3, 2);
        TRODOVOWriteStream writer;
        if (row.masked) writer.AlphaMask = mask.get();
        const auto chunks = Chunks(Write(writer, *picture));
        EXPECT_EQ(Data(chunks, "IHDR")[9], row.colourType);
        EXPECT_EQ(Data(chunks, "sBIT"), row.sbit);
    }
}

TEST(WriterChunks, PaletteTransparencyMarksOneEntry) {
    const TColor colour = 0x00ABCDEF;
    // The transparent colour can be given either as entry 5's colour or as index 5; both give
    // alpha 255 for entries 0 to 4 and 0 for entry 5. The tRNS stops after entry 5, and bKGD holds
    // the single index 2.
    for (TColor transparent : {colour, 0x01000005}) {
        auto picture = Palette8WithEntry5(colour);
        TRODOVOWriteStream writer;
        writer.TransparentColor = transparent;
        writer.BackgroundColor = 0x01000002;
        const auto chunks = Chunks(Write(writer, *picture));
        EXPECT_EQ(Data(chunks, "tRNS"), (Bytes{255, 255, 255, 255, 255, 0}));
        EXPECT_EQ(Data(chunks, "bKGD"), (Bytes{2}));
        EXPECT_EQ(Data(chunks, "PLTE").size(), 48u);
    }
    // An entry the palette lacks makes nothing transparent.
    auto picture = Palette8WithEntry5(colour);
    TRODOVOWriteStream writer;
    writer.TransparentColor = 0x01000040;
    // Index 0x40 = 64 lies past the 16 entries, so no tRNS is written.
    EXPECT_EQ(Find(Chunks(Write(writer, *picture)), "tRNS"), nullptr);
}

// A bitmap at 1, 4 or 8 bits without a palette is still written as colour type 3. No bKGD or tRNS
// is written for it, whether the colour is given as RGB or as an index.
TEST(WriterChunks, APaletteWithoutEntriesGetsNoBackgroundOrTransparency) {
    for (int bits : {1, 4, 8})
        for (TColor colour : {0x00000000, 0x00FF8000, 0x01000000, 0x01000003}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, colour " << std::hex << colour);
            TBitmap picture;
            picture.NewImage(4, 2, FormatForCodecBits(bits), false);
            ASSERT_EQ(picture.Palette(), nullptr);
            TRODOVOWriteStream writer;
            writer.BackgroundColor = colour;
            writer.TransparentColor = colour;
            const auto chunks = Chunks(Write(writer, picture));
            EXPECT_EQ(Data(chunks, "IHDR")[9], 3);
            EXPECT_EQ(Find(chunks, "bKGD"), nullptr);
            EXPECT_EQ(Find(chunks, "tRNS"), nullptr);
        }
}

TEST(WriterChunks, GreyBackgroundAndTransparencyAreGreyLevels) {
    struct Row {
        int bits;
        TColor colour;
        Bytes want;
    };
    // White: level 255 → 1 at one bit, 15 at four bits.
    const Row rows[] = {
        {1, 0x00FFFFFF, {0, 1}}, {4, 0x00FFFFFF, {0, 15}}, {24, 0x000000FF, {0, 76}}};
    for (const Row& row : rows) {
        auto picture = test::MakePicture(row.bits, 2, 2, 1);
        TRODOVOWriteStream writer;
        writer.Grayscale = true;
        writer.BackgroundColor = row.colour;
        writer.TransparentColor = row.colour;
        const auto chunks = Chunks(Write(writer, *picture));
        EXPECT_EQ(Data(chunks, "bKGD"), row.want);
        EXPECT_EQ(Data(chunks, "tRNS"), row.want);
        EXPECT_EQ(Find(chunks, "PLTE"), nullptr);
    }
}

TEST(WriterChunks, MasksAreTakenOnlyWhenTheyFit) {
    auto picture = test::MakePicture(24, 4, 4, 1);
    auto fits = test::MakeMask(4, 4, 1);
    auto narrow = test::MakeMask(3, 4, 1);
    auto wide = test::MakePicture(24, 4, 4, 1);
    TBitmap empty;
    struct Row {
        const TBitmap* mask;
        std::uint8_t colourType;
    };
    // Only the 4×4 mask from MakeMask switches to colour type 6. The narrower mask, a full 24-bit
    // picture, an empty bitmap and the picture itself all leave type 2.
    for (const Row& row : {Row{fits.get(), 6}, Row{narrow.get(), 2}, Row{wide.get(), 2},
                           Row{&empty, 2}, Row{picture.get(), 2}}) {
        TRODOVOWriteStream writer;
        writer.AlphaMask = row.mask;
        writer.TransparentColor = 0x00010203;
        const auto chunks = Chunks(Write(writer, *picture));
        EXPECT_EQ(Data(chunks, "IHDR")[9], row.colourType);
        // The transparent colour is written as tRNS only when no alpha channel is used.
        EXPECT_EQ(Find(chunks, "tRNS") != nullptr, row.colourType == 2);  // no tRNS beside alpha
    }
    // A palette picture keeps its palette and ignores the mask.
    auto indexed = test::MakePicture(8, 4, 4, 1);
    TRODOVOWriteStream writer;
    writer.AlphaMask = fits.get();
    EXPECT_EQ(Data(Chunks(Write(writer, *indexed)), "IHDR")[9], 3);
}

TEST(WriterChunks, IdatChunksAreExactlyTheChosenSize) {
    auto picture = test::MakePicture(24, 40, 40, 9);  // noise: compresses to a few KB
    TRODOVOWriteStream writer;
    writer.SetIDATSize(256);
    const auto chunks = Chunks(Write(writer, *picture));
    std::vector<std::size_t> sizes;
    std::vector<std::uint8_t> stream;
    for (const auto& c : chunks) {
        if (c.type != "IDAT") continue;
        sizes.push_back(c.data.size());
        stream.insert(stream.end(), c.data.begin(), c.data.end());
    }
    ASSERT_GT(sizes.size(), 2u);
    // Every IDAT but the last holds exactly 256 bytes, and the last holds between 1 and 256.
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 256u);
    EXPECT_GE(sizes.back(), 1u);
    EXPECT_LE(sizes.back(), 256u);
    EXPECT_EQ(stream.size() % 256, sizes.back() % 256);
}

TEST(WriterChunks, IdatSizeLimits) {
    TRODOVOWriteStream writer;
    // Sizes outside 256 to 100000 throw this message and leave the default of 32768 in place. Both
    // bounds are accepted.
    for (int bad : {255, 100001, 0, -1}) {
        EXPECT_THROW_MSG_EQ(writer.SetIDATSize(bad), ERODOVO,
                            "Write PNG Param: Err IDAT Size(min:256  max:100000)");
        EXPECT_EQ(writer.IDATSize(), 32768);
    }
    writer.SetIDATSize(256);
    EXPECT_EQ(writer.IDATSize(), 256);
    writer.SetIDATSize(100000);
    EXPECT_EQ(writer.IDATSize(), 100000);
}

TEST(WriterChunks, EmptyPictureGivesOneIdatWithAnEmptyStream) {
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    TRODOVOWriteStream writer;
    const auto chunks = Chunks(Write(writer, picture));
    EXPECT_EQ(Data(chunks, "IHDR"), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 8, 2, 0, 0, 0}));
    EXPECT_EQ(Types(chunks).back(), "IEND");
    Bytes idat = Data(chunks, "IDAT");
    // A 16-byte buffer leaves room, so that inflating to 0 bytes proves the stream is empty rather
    // than cut short.
    Bytes inflated(16);
    uLongf size = inflated.size();
    ASSERT_EQ(uncompress(inflated.data(), &size, idat.data(), idat.size()), Z_OK);
    EXPECT_EQ(size, 0u);
}

TEST(WriterFailures, RowsWithoutColumnsAreRefusedBeforeAnythingIsWritten) {
    // No PNG can have a width of 0; only a picture without rows at all keeps
    // the empty form above.
    for (TPixelFormat format : {pf1bit, pf8bit, pf24bit})
        for (int height : {1, 3, 9})
            for (int interlace : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "format " << format << ", height " << height
                                                << ", interlace " << interlace);
                TBitmap picture;
                picture.SetPixelFormat(format);
                picture.SetSize(0, height);
                TRODOVOWriteStream writer;
                writer.InterlaceType = interlace;
                TMemoryStream out;
                // The size check comes before any output, so the target stays at 0 bytes for every
                // format, height and interlace type.
                EXPECT_THROW_MSG_EQ(writer.WriteToStream(picture, out), ERODOVO,
                                    "Write Image (PNG): Error Image Size");
                EXPECT_EQ(out.Size(), 0);
            }
}

TEST(WriterFailures, AFailingTargetPassesItsErrorThroughAndGetsNoEnd) {
    auto picture = test::MakePicture(24, 300, 300, 4);  // more than one 64 KB buffer of output
    // The limits cut the output inside the signature and at points below and above 65536 bytes.
    // Each time, EWriteError must come through, no byte past the limit may be written, and IEND
    // must never be reached.
    for (std::size_t limit : {0u, 10u, 70000u, 150000u}) {
        test::TFailingWriteStream target(limit);
        TRODOVOWriteStream writer;
        writer.SetIDATSize(1000);
        EXPECT_THROW(writer.WriteToStream(*picture, target), EWriteError) << limit;
        const Bytes written(target.Memory(), target.Memory() + target.Size());
        EXPECT_LE(written.size(), limit);
        const std::string text(written.begin(), written.end());
        EXPECT_EQ(text.find("IEND"), std::string::npos);
    }
}

// A writer whose progress report asks to stop once the rows have begun.
class TStoppingWriter : public TRODOVOWriteStream {
public:
    std::vector<int> reports;

protected:
    // Records each percent and returns true past 40, which the test below expects to stop the
    // writer.
    bool Progress(std::int32_t Percent) override {
        reports.push_back(Percent);
        return Percent > 40;
    }
};

TEST(WriterFailures, AStopLeavesATruncatedStreamAndNoEnd) {
    auto picture = test::MakePicture(24, 64, 64, 4);
    TStoppingWriter writer;
    const Bytes png = Write(writer, *picture);
    ASSERT_FALSE(writer.reports.empty());
    EXPECT_EQ(writer.reports.back() > 40, true);
    // Percent 100 is never reported, and the file ends at kvLR with no IDAT written.
    EXPECT_EQ(std::find(writer.reports.begin(), writer.reports.end(), 100), writer.reports.end());
    const auto types = Types(Chunks(png));
    EXPECT_EQ(types.back(), "kvLR");  // the rows stopped writing before their first IDAT
}

TEST(WriterProgress, ReportsStartHeaderRowsAndEndToTheBitmap) {
    auto picture = test::MakePicture(8, 10, 10, 4);
    std::vector<std::pair<TProgressStage, int>> seen;
    // The bitmap's handler receives every report, each with no redraw, an empty rectangle and an
    // empty message.
    picture->SetOnProgress([&](TObject* sender, TProgressStage stage, std::uint8_t percent,
                               bool redraw, const TRect& r, const std::string& message) {
        EXPECT_EQ(sender, picture.get());
        EXPECT_FALSE(redraw);
        EXPECT_EQ(r.Right, 0);
        EXPECT_TRUE(message.empty());
        seen.emplace_back(stage, percent);
    });
    TRODOVOWriteStream writer;
    Write(writer, *picture);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.front(), std::make_pair(TProgressStage::psStarting, 0));
    // The header accounts for the first 30 %, so the first running report is 29. Reports after the
    // start must rise strictly until psEnding at 100.
    EXPECT_EQ(seen[1], std::make_pair(TProgressStage::psRunning, 29));  // the header's 30 % share
    EXPECT_EQ(seen.back(), std::make_pair(TProgressStage::psEnding, 100));
    for (std::size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_LT(seen[i].second, seen[i + 1].second);
}

// A hook that has a key runs once for each row of each Adam7 pass.
TEST(WriterRowHook, SeesEveryRowOfEveryPassInOrderAndMayChangeIt) {
    auto picture = test::MakePicture(24, 9, 9, 4);
    TRODOVOWriteStream writer;
    writer.InterlaceType = 1;
    writer.HookKey = "key";
    std::vector<int> indexes;
    writer.RowHook = [&](TObject* sender, std::uint8_t* row, std::int32_t bytes, std::int32_t index,
                         const std::string& key) {
        EXPECT_EQ(sender, &writer);
        EXPECT_EQ(key, "key");
        // Rows are 24-bit RGB, so the byte count is always a multiple of 3.
        EXPECT_EQ(bytes % 3, 0);
        indexes.push_back(index);
        std::fill(row, row + bytes, 0x5A);
    };
    const Bytes png = Write(writer, *picture);
    // For 9 rows the seven passes have 2, 2, 1, 3, 2, 5 and 4 rows, 19 in all, and the indexes run
    // from 0 to 18 across passes.
    ASSERT_EQ(indexes.size(), static_cast<std::size_t>(2 * 2 + 1 + 3 + 2 + 5 + 4));
    for (std::size_t i = 0; i < indexes.size(); ++i) EXPECT_EQ(indexes[i], static_cast<int>(i));
    // Byte 4 of kvLR is 1 when a keyed hook ran. The hook's fill of 0x5A reaches the encoded
    // pixels.
    EXPECT_EQ(Data(Chunks(png), "kvLR")[4], 1);
    const auto decoded = test::DecodePngSamples(png);
    EXPECT_EQ(decoded.Pixel(8, 8)[0], 0x5A);

    // Without a HookKey the hook is never called, and kvLR byte 4 stays 0.
    TRODOVOWriteStream keyless;
    int calls = 0;
    keyless.RowHook = [&](TObject*, std::uint8_t*, std::int32_t, std::int32_t, const std::string&) {
        ++calls;
    };
    EXPECT_EQ(Data(Chunks(Write(keyless, *picture)), "kvLR")[4], 0);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace kelvo
