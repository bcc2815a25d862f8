// Loading through the image object: what it takes over from the file and what
// it keeps, failures, the progress handler, generic loading by extension, the
// persisted form, and the hostile files of other projects' suites.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "platform/memory_stream.h"
#include "platform/picture.h"
#include "png/rodovo.h"
#include "png/rodovo_error.h"
#include "tests/png/png_file_builder.h"
#include "tests/support/bitmap_pictures.h"
#include "tests/support/corpora.h"
#include "tests/support/expect_message.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using test::Bytes;
using test::PngFile;
using test::operator+;

// A saved 24-bit picture with a mask, a comment and a time.
Bytes SavedPicture(const std::string& comment, int interlace = 0) {
    // Built and saved through the image object itself, so the file carries the mask, the comment
    // and the time exactly as set here.
    TRODOVO source;
    auto picture = test::MakePicture(24, 7, 5, 3);
    source.Assign(picture.get());
    source.AlphaBitmap().Assign(test::MakeMask(7, 5, 3).get());
    source.HasAlpha = true;
    source.Comment = comment;
    // Turned off so that the fixed ModifiedTime below is written, which the load tests read back.
    source.UseCurrentTime = false;
    source.ModifiedTime = {2001, 2, 3, 4, 5, 6};
    source.InterlaceType = static_cast<std::uint8_t>(interlace);
    TMemoryStream out;
    source.SaveToStream(out);
    return {out.Memory(), out.Memory() + out.Size()};
}

// Copies the bytes into a memory stream and rewinds it, so the load starts at the first byte.
void Load(TRODOVO& image, const Bytes& file) {
    TMemoryStream in;
    in.WriteBuffer(file.data(), file.size());
    in.SetPosition(0);
    image.LoadFromStream(in);
}

// Values the file holds replace the object's, and values it lacks return to their defaults.
// Encoder settings such as Filter, CompressLevel, IDATSize, Key and UseCurrentTime stay as set.
TEST(RodovoLoad, TakesOverTheFilesValuesAndKeepsItsEncoderSettings) {
    TRODOVO image;
    image.Filter = 4;
    image.CompressLevel = 9;
    image.IDATSize = 1000;
    image.Key = "k";
    image.UseCurrentTime = false;
    image.Chromaticities.WhiteX = 99;
    image.GIFControl = {1, 2, 3, 4};
    image.Gamma = 2.2;
    Load(image, SavedPicture("hello", 1));
    EXPECT_EQ(image.Width(), 7);
    EXPECT_TRUE(image.HasAlpha);
    EXPECT_EQ(image.AlphaBitmap().Width(), 7);
    EXPECT_EQ(image.AlphaBitmap().ScanLine(4)[6], test::MakeMask(7, 5, 3)->ScanLine(4)[6]);
    // The loaded comment gains a trailing \r\n: "hello" comes back as "hello\r\n".
    EXPECT_EQ(image.Comment, "hello\r\n");
    EXPECT_EQ(image.InterlaceType, 1);
    EXPECT_EQ(image.SourceBitDepth, 24);
    // Reads back as 0.45455, the new object's default, not the 2.2 set before the load.
    EXPECT_EQ(image.Gamma, 0.45455);
    EXPECT_EQ(image.ModifiedTime.Year, 2001);
    EXPECT_EQ(image.ModifiedTime.Second, 6);
    EXPECT_EQ(image.Chromaticities.WhiteX, 0u);  // the file has none
    EXPECT_EQ(image.GIFControl, (TPNGGIFControl{}));
    EXPECT_EQ(image.Filter, 4);
    EXPECT_EQ(image.CompressLevel, 9);
    EXPECT_EQ(image.IDATSize, 1000);
    EXPECT_EQ(image.Key, "k");
    EXPECT_FALSE(image.UseCurrentTime);

    // An empty comment stays empty, with no \r\n added.
    Load(image, SavedPicture(""));
    EXPECT_EQ(image.Comment, "");
}

TEST(RodovoLoad, AFailedLoadKeepsTheObjectsValues) {
    TRODOVO image;
    image.Comment = "kept";
    image.Gamma = 1.5;
    Bytes notPng = SavedPicture("x");
    // Byte 1 is the 'P' of the PNG signature; changing it makes the stream no PNG.
    notPng[1] = 'Q';
    EXPECT_THROW_MSG_EQ(Load(image, notPng), ERODOVO, msg::NotPngFormat);
    EXPECT_EQ(image.Comment, "kept");
    EXPECT_EQ(image.Gamma, 1.5);
}

TEST(RodovoLoad, SkipsAMacBinaryHeaderOnlyWhenAskedTo) {
    // A 128-byte block, all zero except one byte, is put in front of the file. With CheckMacBinary
    // on, the load skips it; with it off, the block is read as the signature and the load fails.
    Bytes mac(128, 0);
    mac[2] = 9;
    const Bytes file = mac + SavedPicture("mac");
    TRODOVO image;
    Load(image, file);
    EXPECT_EQ(image.Comment, "mac\r\n");
    image.CheckMacBinary = false;
    EXPECT_THROW_MSG_EQ(Load(image, file), ERODOVO, msg::NotPngFormat);
}

TEST(RodovoLoad, LendsItsProgressHandlerAndGivesTheImageItsOwnBack) {
    TRODOVO image;
    int imageReports = 0;
    image.Bitmap().SetOnProgress([&](TObject*, TProgressStage, std::uint8_t, bool, const TRect&,
                                     const std::string&) { ++imageReports; });
    std::vector<int> objectReports;
    image.SetOnProgress([&](TObject*, TProgressStage, std::uint8_t percent, bool, const TRect&,
                            const std::string&) { objectReports.push_back(percent); });
    Load(image, SavedPicture("p"));
    // During the load the object's handler receives the reports and the bitmap's own handler none;
    // the reports run from 0 to 100.
    EXPECT_EQ(imageReports, 0);
    ASSERT_FALSE(objectReports.empty());
    EXPECT_EQ(objectReports.front(), 0);
    EXPECT_EQ(objectReports.back(), 100);

    Bytes broken = SavedPicture("p");
    // Cutting 40 bytes from the end leaves the image data short, so the load fails part-way.
    broken.resize(broken.size() - 40);  // the image data runs short
    EXPECT_THROW_MSG_EQ(Load(image, broken), ERODOVO, msg::ReadImageError);
    // Calling the bitmap's handler directly proves it was restored after the failed load.
    image.Bitmap().OnProgress()(nullptr, TProgressStage::psRunning, 1, false, {}, {});
    EXPECT_EQ(imageReports, 1);
}

// With external bitmaps set, the picture and mask go into them, and the object's own bitmap and
// mask are left empty, including the mask assigned beforehand.
TEST(RodovoLoad, LoadsIntoTheExternalBitmapsAndEmptiesItsOwnMask) {
    TRODOVO image;
    image.AlphaBitmap().Assign(test::MakeMask(3, 3, 1).get());
    TBitmap external, externalMask;
    image.ExternalBitmap = &external;
    image.ExternalAlphaBitmap = &externalMask;
    Load(image, SavedPicture("e"));
    EXPECT_EQ(external.Width(), 7);
    EXPECT_EQ(externalMask.Width(), 7);
    EXPECT_TRUE(image.Bitmap().Empty());
    EXPECT_TRUE(image.AlphaBitmap().Empty());
}

TEST(RodovoLoad, OpensPngFilesThroughThePictureRegistry) {
    test::TempDir dir;
    const Bytes file = SavedPicture("registry");
    // Both a lower-case and an upper-case extension must reach TRODOVO through the registry.
    for (const char* name : {"a.png", "b.PNG"}) {
        {
            // The file stream is closed at the end of this block, before the picture opens the
            // file.
            TFileStream out(dir.File(name), fmCreate);
            out.WriteBuffer(file.data(), file.size());
        }
        TPicture picture;
        picture.LoadFromFile(dir.File(name));
        const auto* image = dynamic_cast<const TRODOVO*>(picture.Graphic());
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->Width(), 7);
        EXPECT_EQ(image->Comment, "registry\r\n");
    }
}

// ReadData loads into the object's own bitmap: it clears ExternalBitmap, leaves InterlaceType as
// it was and fires OnChange at least once.
TEST(RodovoLoad, ReadsItsPersistedFormIntoItsOwnBitmapWithTheReadersDefaults) {
    TRODOVO source;
    auto picture = test::MakePicture(8, 6, 4, 9);
    source.Assign(picture.get());
    source.Comment = "persisted";
    TMemoryStream data;
    source.WriteData(data);
    data.SetPosition(0);

    TRODOVO image;
    TBitmap external;
    image.ExternalBitmap = &external;
    image.InterlaceType = 1;
    image.Key = "unused";
    int changes = 0;
    image.SetOnChange([&](TObject*) { ++changes; });
    image.ReadData(data);
    EXPECT_EQ(image.ExternalBitmap, nullptr);
    EXPECT_EQ(image.Bitmap().Width(), 6);
    EXPECT_EQ(image.Bitmap().ScanLine(3)[5], picture->ScanLine(3)[5]);
    EXPECT_EQ(image.Comment, "persisted\r\n");
    EXPECT_EQ(image.InterlaceType, 1);  // not taken from the data
    EXPECT_GE(changes, 1);
}

TEST(RodovoLoad, HostileFilesOfOtherSuitesFailCleanlyOrLoadSafely) {
    KELVO_REQUIRE_CORPORA();
    TRODOVO image;
    // 4294967295 × 536883232 pixels claimed in 42 bytes, as 2-bit truecolour,
    // which the depth check refuses before any size is computed.
    EXPECT_THROW_MSG_EQ(
        image.LoadFromFile((test::CorporaDir() / "extra" / "x_issue-230.1.png").string()), ERODOVO,
        msg::ErrorBitDepth);
    // Indexes past a 17-entry palette: the palette is lengthened with black
    // so that every pixel names a colour.
    image.LoadFromFile((test::CorporaDir() / "extra" / "invalid_palette_index.png").string());
    // Pixel (9, 9) uses index 255, and the palette is lengthened to 256 entries with zero entries
    // at the end.
    ASSERT_EQ(image.Bitmap().PixelFormat(), pf8bit);
    EXPECT_EQ(image.Bitmap().ScanLine(9)[9], 255);
    ASSERT_NE(image.Palette(), nullptr);
    EXPECT_EQ(image.Palette()->palPalEntry.size(), 256u);
    EXPECT_EQ(image.Palette()->palPalEntry[255], (TPaletteEntry{0, 0, 0, 0}));
}

TEST(RodovoLoad, APictureOfRowsWithoutColumnsLoadsButIsNotSavedAgain) {
    TRODOVO image;
    // A picture of width 0 loads, but saving it again is refused with a size error before any byte
    // is written.
    Load(image, PngFile().Header(0, 3, 8, 2).Image({0, 0, 0}).End().Data());
    ASSERT_EQ(image.Bitmap().Width(), 0);
    TMemoryStream out;
    EXPECT_THROW_MSG_EQ(image.SaveToStream(out), ERODOVO, "Write Image (PNG): Error Image Size");
    EXPECT_EQ(out.Size(), 0);
}

TEST(RodovoLoad, KeepsAShortPaletteThatCoversEveryPixel) {
    Bytes palette;
    // Three entries: (0, 1, 2), (50, 1, 2) and (100, 1, 2).
    for (int i = 0; i < 3; ++i) palette = palette + Bytes{static_cast<std::uint8_t>(50 * i), 1, 2};
    TRODOVO image;
    Load(image,
         PngFile().Header(3, 1, 8, 3).Chunk("PLTE", palette).Image({0, 0, 1, 2}).End().Data());
    ASSERT_NE(image.Palette(), nullptr);
    // Every index the pixels use falls inside the three entries, so the palette stays at 3 instead
    // of being lengthened.
    EXPECT_EQ(image.Palette()->palPalEntry.size(), 3u);
}

}  // namespace
}  // namespace kelvo
