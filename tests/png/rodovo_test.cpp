// The PNG image object: defaults, saving with its parameters, assignment,
// forwarded size and transparency, and its registration.
#include "png/rodovo.h"

#include <gtest/gtest.h>

#include "platform/file_stream.h"
#include "platform/memory_stream.h"
#include "platform/picture.h"
#include "platform/system_time.h"
#include "png/rodovo_error.h"
#include "tests/support/bitmap_pictures.h"
#include "tests/support/expect_message.h"
#include "tests/support/failing_stream.h"
#include "tests/support/png_oracle.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

// Saves into memory and splits the bytes into chunks; index 0 is IHDR.
std::vector<test::PngChunk> Saved(TRODOVO& image) {
    TMemoryStream out;
    image.SaveToStream(out);
    return test::ReadPngChunks(std::span(out.Memory(), static_cast<std::size_t>(out.Size())));
}

TEST(Rodovo, NewObjectIsEmptyWithItsDefaults) {
    TRODOVO image;
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.IDATSize, 32768);
    EXPECT_EQ(image.CompressLevel, -1);
    EXPECT_EQ(image.Filter, 1);
    EXPECT_EQ(image.Gamma, 0.45455);
    EXPECT_EQ(image.BackgroundColor, -1);
    EXPECT_EQ(image.TransparentColor, -1);
    EXPECT_TRUE(image.CheckMacBinary);
    EXPECT_TRUE(image.UseCurrentTime);
    // ModifiedTime starts at the current system time; only the year is compared.
    const TSystemTime now = GetSystemTime();
    EXPECT_EQ(image.ModifiedTime.Year, now.wYear);
    TMemoryStream data;
    // An empty object writes no persisted data at all.
    image.WriteData(data);
    EXPECT_EQ(data.Size(), 0);
}

TEST(Rodovo, SavesWithItsParameters) {
    TRODOVO image;
    auto picture = test::MakePicture(24, 20, 20, 8);
    image.Assign(picture.get());
    image.Filter = 4;
    image.CompressLevel = 9;
    image.InterlaceType = 1;
    image.IDATSize = 300;
    image.UseCurrentTime = false;
    image.ModifiedTime = {2001, 2, 3, 4, 5, 6};
    const auto chunks = Saved(image);
    // IHDR byte 12 is the interlace method.
    EXPECT_EQ(chunks[0].data[12], 1);  // Adam7
    EXPECT_EQ(chunks[1].type, "tIME");
    // The tIME chunk follows IHDR directly: the year 2001 as the two big-endian bytes 0x07D1, then
    // month, day, hour, minute and second.
    EXPECT_EQ(chunks[1].data, (std::vector<std::uint8_t>{0x07, 0xD1, 2, 3, 4, 5, 6}));
    std::vector<std::uint8_t> stream;
    for (const auto& c : chunks)
        if (c.type == "IDAT") stream.insert(stream.end(), c.data.begin(), c.data.end());
    // Over 300 bytes of deflate data, so IDATSize 300 must split it into several chunks.
    ASSERT_GT(stream.size(), 300u);
    EXPECT_EQ(stream[0] & 0x0F, 8);  // deflate
    EXPECT_EQ(stream[1] >> 6, 3);    // level 9 in the zlib header
    // A chunk inside the IDAT run must be exactly IDATSize bytes.
    EXPECT_EQ(chunks[5].data.size(), 300u);
}

TEST(Rodovo, RefusesBadIdatSizesBeforeWritingAnything) {
    TRODOVO image;
    auto picture = test::MakePicture(24, 2, 2, 8);
    image.Assign(picture.get());
    // 256 and 100000 are the inclusive bounds: one past either side is refused and leaves the
    // stream empty, while the bounds themselves save.
    for (int size : {255, 100001}) {
        image.IDATSize = size;
        TMemoryStream out;
        EXPECT_THROW_MSG_EQ(image.SaveToStream(out), ERODOVO,
                            "Write PNG Param: Err IDAT Size(min:256  max:100000)");
        EXPECT_EQ(out.Size(), 0);
    }
    for (int size : {256, 100000}) {
        image.IDATSize = size;
        TMemoryStream out;
        image.SaveToStream(out);
        EXPECT_GT(out.Size(), 0);
    }
}

TEST(Rodovo, PassesTheAlphaMaskOnlyWhenItHasAlpha) {
    TRODOVO image;
    auto picture = test::MakePicture(24, 4, 4, 8);
    image.Assign(picture.get());
    image.AlphaBitmap().Assign(test::MakeMask(4, 4, 1).get());
    // IHDR byte 9 is the colour type: 2 (truecolour) while HasAlpha is off, even with a mask
    // assigned, and 6 (truecolour with alpha) once it is on.
    EXPECT_EQ(Saved(image)[0].data[9], 2);
    image.HasAlpha = true;
    EXPECT_EQ(Saved(image)[0].data[9], 6);
}

TEST(Rodovo, SaveToFileNamesAFileItCannotCreate) {
    TRODOVO image;
    test::TempDir dir;
    const std::string path = dir.File("missing/out.png");
    // Creating a file in a directory that does not exist throws EFCreateError, whose message names
    // the path.
    EXPECT_THROW_MSG_EQ(image.SaveToFile(path), EFCreateError,
                        "ファイル " + path + " を作成できません");
}

TEST(Rodovo, AssignFromAnotherObjectCopiesImagesAndListedParameters) {
    TRODOVO source;
    auto picture = test::MakePicture(8, 3, 2, 5);
    source.Assign(picture.get());
    source.AlphaBitmap().Assign(test::MakeMask(3, 2, 5).get());
    source.Filter = 3;
    source.CompressLevel = 2;
    source.IDATSize = 999;
    source.InterlaceType = 1;
    source.Comment = "c";
    source.Gamma = 1.0;
    source.PhysX = 7;
    source.ModifiedTime = {1999, 1, 2, 3, 4, 5};
    source.HasAlpha = true;
    source.Key = "k";
    source.GIFControl = {1, 2, 3, 4};

    TRODOVO target;
    int changes = 0;
    target.SetOnChange([&](TObject*) { ++changes; });
    // One Assign fires OnChange exactly once, however many values it copies.
    target.Assign(&source);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(target.Width(), 3);
    EXPECT_EQ(target.AlphaBitmap().Width(), 3);
    EXPECT_EQ(target.Filter, 3);
    EXPECT_EQ(target.CompressLevel, 2);
    EXPECT_EQ(target.IDATSize, 999);
    EXPECT_EQ(target.InterlaceType, 1);
    EXPECT_EQ(target.Comment, "c");
    EXPECT_EQ(target.Gamma, 1.0);
    EXPECT_EQ(target.PhysX, 7u);
    EXPECT_EQ(target.ModifiedTime.Year, 1999);
    EXPECT_FALSE(target.HasAlpha);  // not copied, nor the key or the GIF record
    EXPECT_TRUE(target.Key.empty());
    EXPECT_EQ(target.GIFControl, (TPNGGIFControl{}));

    target.Bitmap().ScanLine(0)[0] ^= 0xFF;  // the source keeps its own pixels
    EXPECT_NE(target.Bitmap().ScanLine(0)[0], source.Bitmap().ScanLine(0)[0]);
}

TEST(Rodovo, AssignOfABitmapTakesItsTransparencyWithoutWritingBack) {
    TRODOVO image;
    TBitmap external;
    image.ExternalBitmap = &external;
    auto picture = test::MakePicture(24, 2, 2, 1);
    picture->SetTransparent(true);
    image.Assign(picture.get());
    // Assigning a bitmap drops the external bitmap and takes the bitmap's transparency into both
    // the object and its own bitmap.
    EXPECT_EQ(image.ExternalBitmap, nullptr);
    EXPECT_TRUE(image.Transparent());
    EXPECT_TRUE(image.Bitmap().Transparent());

    image.SetTransparent(false);  // a user's change goes to the image too
    EXPECT_FALSE(image.Bitmap().Transparent());
}

TEST(Rodovo, UnsupportedAssignmentsAreConversionErrors) {
    TRODOVO image;
    // Assigning null, and assigning the object to a bitmap, are conversion errors; AssignTo below
    // copies the object into a bitmap and keeps the 4-bit format.
    EXPECT_THROW_MSG_EQ(image.Assign(nullptr), EConvertError,
                        "nil を TRODOVO に代入することはできません");
    TBitmap bitmap;
    EXPECT_THROW_MSG_EQ(bitmap.Assign(&image), EConvertError,
                        "TRODOVO を TBitmap に代入することはできません");

    auto picture = test::MakePicture(4, 3, 3, 1);
    image.Assign(picture.get());
    image.AssignTo(&bitmap);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.PixelFormat(), pf4bit);
}

TEST(Rodovo, SizeChangesGoToTheCurrentImagesAndAlwaysSignal) {
    TRODOVO image;
    int changes = 0;
    image.SetOnChange([&](TObject*) { ++changes; });
    // A size change fires OnChange even when the object is empty and stays empty.
    image.SetWidth(10);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(image.Empty());

    TBitmap external;
    external.NewImage(4, 4, pf24bit, false);
    image.ExternalBitmap = &external;
    // With an external bitmap set, the size goes to it, and the object's own bitmap stays empty.
    image.SetHeight(7);
    EXPECT_EQ(external.Height(), 7);
    EXPECT_EQ(image.Height(), 7);
    EXPECT_TRUE(image.Bitmap().Empty());
}

TEST(Rodovo, ProgressReachesTheObjectsHandlerAndTheImageGetsItsOwnBack) {
    TRODOVO image;
    auto picture = test::MakePicture(24, 8, 8, 1);
    image.Assign(picture.get());
    int imageReports = 0;
    image.Bitmap().SetOnProgress([&](TObject*, TProgressStage, std::uint8_t, bool, const TRect&,
                                     const std::string&) { ++imageReports; });
    std::vector<int> objectReports;
    image.SetOnProgress([&](TObject*, TProgressStage, std::uint8_t percent, bool, const TRect&,
                            const std::string&) { objectReports.push_back(percent); });
    Saved(image);
    // While saving, the object's handler gets the reports, ending at 100, and the bitmap's handler
    // gets none.
    EXPECT_EQ(imageReports, 0);
    ASSERT_FALSE(objectReports.empty());
    EXPECT_EQ(objectReports.back(), 100);

    test::TFailingWriteStream full(0);  // the image's handler comes back after a failure too
    EXPECT_THROW(image.SaveToStream(full), EWriteError);
    // Calling the bitmap's handler directly shows it was restored after the failed save.
    image.Bitmap().OnProgress()(nullptr, TProgressStage::psRunning, 1, false, {}, {});
    EXPECT_EQ(imageReports, 1);
}

TEST(Rodovo, IsRegisteredForPngFiles) {
    bool found = false;
    // Looks for an entry with the PNG extension, this description and TRODOVO as its class; other
    // entries may exist.
    for (const TFileFormat& format : TPicture::FileFormats())
        if (format.extension == "PNG" && format.description == "PNG Format" &&
            format.graphicClass.type == typeid(TRODOVO))
            found = true;
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace kelvo
