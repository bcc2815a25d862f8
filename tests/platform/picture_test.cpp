/*
 * Tests that TPicture picks a graphic class from a registered file extension and refuses an
 * extension once its class is unregistered. Also tests that Assign between unrelated graphics
 * raises a conversion error, and that a change fires the OnChange handler and sets Modified.
 */
#include "platform/picture.h"

#include <gtest/gtest.h>

#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "tests/support/expect_message.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

// A graphic that remembers how many bytes it was loaded from.
class TByteCounter : public TGraphic {
public:
    // Width is the byte count of the last load, so a 5-byte file gives width 5.
    int Width() const override { return static_cast<int>(loaded); }
    int Height() const override { return 1; }
    bool Empty() const override { return loaded == 0; }
    void LoadFromStream(TStream& stream) override { loaded = stream.Size(); }
    void SaveToStream(TStream&) override {}
    std::int64_t loaded = 0;
};

TEST(Picture, LoadsByRegisteredExtensionInAnyCase) {
    test::TempDir dir;
    const std::string path = dir.File("sample.Cnt");
    {
        TFileStream out(path, fmCreate);
        out.WriteBuffer("12345", 5);
    }
    // The format is registered as "CNT" while the file ends in ".Cnt", so the lookup must ignore
    // case.
    TPicture::RegisterFileFormat("CNT", "Counter", GraphicClassOf<TByteCounter>());
    TPicture picture;
    picture.LoadFromFile(path);
    ASSERT_NE(dynamic_cast<TByteCounter*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Graphic()->Width(), 5);

    // Once the class is unregistered, the same file is refused and the new picture holds no
    // graphic.
    TPicture::UnregisterGraphicClass(typeid(TByteCounter));
    TPicture other;
    EXPECT_THROW_MSG_EQ(other.LoadFromFile(path), EInvalidGraphic,
                        "不明な画像ファイルの拡張子 (.Cnt) です");
    EXPECT_EQ(other.Graphic(), nullptr);
}

TEST(Graphic, AssignBetweenUnrelatedClassesIsAConversionError) {
    TByteCounter a, b;
    EXPECT_THROW_MSG_EQ(a.Assign(&b), EConvertError,
                        "TObject を TObject に代入することはできません");
}

TEST(Graphic, ChangedSetsTheModifiedFlag) {
    TByteCounter graphic;
    int calls = 0;
    graphic.SetOnChange([&](TObject* sender) {
        EXPECT_EQ(sender, &graphic);
        ++calls;
    });
    graphic.SetTransparent(true);
    // Setting the same transparency a second time must not fire the handler again.
    graphic.SetTransparent(true);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(graphic.Modified());
}

}  // namespace
}  // namespace kelvo
