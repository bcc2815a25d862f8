// The bit counts a pixel format stands for where the surface, the PNG codec and
// BMP files meet. The meanings differ on purpose (a 15-bit pixel is stored in
// 16 bits, a 16-bit BMP is 5-5-5), so each is held to its own column.
#include "bitmap/pixel_format.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(PixelFormatBits, EachFormatAsStoredAndAsTheCodecTakesIt) {
    struct Row {
        TPixelFormat format;
        int stored, codec;
    };
    const Row rows[] = {
        {pf1bit, 1, 1},    {pf4bit, 4, 4},     {pf8bit, 8, 8},
        {pf15bit, 16, 15}, {pf16bit, 16, 16},  {pf24bit, 24, 24},
        {pf32bit, 32, 32}, {pfDevice, 24, 24}, {pfCustom, 0, 15},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(BitsPerStoredPixel(row.format), row.stored) << "format " << row.format;
        EXPECT_EQ(CodecBitsPerPixel(row.format), row.codec) << "format " << row.format;
    }
}

TEST(PixelFormatBits, EachBitCountAsTheCodecAndBmpFilesTakeIt) {
    struct Row {
        int bits;
        TPixelFormat codec, bmp;
    };
    const Row rows[] = {
        {1, pf1bit, pf1bit},    {4, pf4bit, pf4bit},    {8, pf8bit, pf8bit},
        {15, pf15bit, pf32bit}, {16, pf16bit, pf15bit}, {24, pf24bit, pf24bit},
        {32, pf32bit, pf32bit}, {0, pf24bit, pf32bit},  {2, pf24bit, pf32bit},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(FormatForCodecBits(row.bits), row.codec) << row.bits << " bits";
        EXPECT_EQ(FormatForBmpBitCount(row.bits), row.bmp) << row.bits << " bits";
    }
}

}  // namespace
}  // namespace kelvo
