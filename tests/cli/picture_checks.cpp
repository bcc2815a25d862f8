/*
 * Writes a seeded test picture as a bitmap and checks, through the PNG oracle, that a PNG decodes
 * to exactly that picture's size and pixels.
 */
#include "tests/cli/picture_checks.h"

#include <gtest/gtest.h>

#include "tests/support/png_oracle.h"

namespace kelvo::test {

TestPicture WritePicture(const std::string& path, std::uint32_t seed, bool alpha, int width,
                         int height) {
    const TestPicture picture = MakeTestPicture(width, height, seed, alpha);
    WriteBmpFile(path, picture, alpha);
    return picture;
}

void ExpectPngShows(const std::string& png, const TestPicture& picture) {
    SCOPED_TRACE(png);
    const RgbaImage image = DecodePngFile(png);
    // Each ASSERT returns at its first mismatch, so a wrong size never reaches the pixel loop and
    // a wrong image reports only its first differing pixel.
    ASSERT_EQ(image.width, picture.width);
    ASSERT_EQ(image.height, picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            ASSERT_EQ(image.At(x, y), picture.At(x, y)) << "pixel " << x << "," << y;
        }
    }
}

}  // namespace kelvo::test
