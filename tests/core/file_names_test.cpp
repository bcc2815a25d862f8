// File-name pieces: the extension of the name part, the bitmap-file test and
// extension replacement.
#include "core/file_names.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(FileNames, BitmapTestLooksAtTheNamePartsExtension) {
    struct Case {
        const char* path;
        const char* ext;
        bool bitmap;
    };
    // The extension is taken from the last dot of the name part only, so dots in a folder name are
    // ignored. ".BMP" on its own counts as an extension, "a." yields ".", and the bitmap test is
    // case-insensitive only for ASCII, since full-width letters are rejected.
    const Case cases[] = {
        {"/img/a.bmp", ".bmp", true},        {"/img/a.Bmp", ".Bmp", true},
        {"/img/a.BMP", ".BMP", true},        {"/img/写真 の.bmp", ".bmp", true},
        {"/img/.BMP", ".BMP", true},         {"a.bMp", ".bMp", true},
        {"/img/a.bmp.png", ".png", false},   {"/img/a.bmpx", ".bmpx", false},
        {"/img/a.bm", ".bm", false},         {"/img/noext", "", false},
        {"/img.bmp/noext", "", false},       {"/img/a.", ".", false},
        {"/img/a.ｂｍｐ", ".ｂｍｐ", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(IsBitmapFileName(c.path), c.bitmap) << c.path;
    }
}

TEST(FileNames, ChangeFileExtReplacesOrAppends) {
    // Only the last extension of the name part is replaced, and a name without one gets the new
    // extension appended. The dot in "kelvo.d" belongs to a folder and is left alone.
    EXPECT_EQ(ChangeFileExt("/img/a.BMP", ".png"), "/img/a.png");
    EXPECT_EQ(ChangeFileExt("/img/写真.x.bmp", ".png"), "/img/写真.x.png");
    EXPECT_EQ(ChangeFileExt("/opt/kelvo/kelvo", ".ini"), "/opt/kelvo/kelvo.ini");
    EXPECT_EQ(ChangeFileExt("/opt/kelvo.d/kelvo", ".ini"), "/opt/kelvo.d/kelvo.ini");
    EXPECT_EQ(ChangeFileExt("C:/kelvo.exe", ".ini"), "C:/kelvo.ini");
}

}  // namespace
}  // namespace kelvo
