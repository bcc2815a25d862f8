// How the PNG reader lands each colour type and bit depth in a bitmap: the
// bit-depth checks, the choice of target format and per-row routines, the
// converters and placers themselves, grey ramps and the palette-derived mask.
#pragma once

#include <cstdint>

namespace kelvo {

class TBitmap;

// Where the rows of the pass being decoded land.
struct TPassLayout {
    std::int32_t PassWidth = 0;     // pixels per row of the pass
    std::int32_t PassStart = 0;     // first column: pixels up to 8 bits, bytes above
    std::int32_t PassStep = 1;      // column step, in the same unit
    std::int32_t AlphaStart = 0;    // first column in mask bytes
    std::int32_t AlphaStep = 1;     // column step in mask bytes
    std::int32_t OutputStride = 0;  // the target's stride
};

// Turns PassWidth pixels of unfiltered row data into target pixels in `out`
// and, for images with alpha, mask bytes (255 minus alpha) in `alpha`;
// returns the row to place (`out`, or `data` when nothing needs converting).
using TRowConverter = const std::uint8_t* (*)(const std::uint8_t* data, std::int32_t pixels,
                                              std::uint8_t* out, std::uint8_t* alpha);
// Writes a converted row (or a row of mask bytes) into a scanline.
using TRowPlacer = void (*)(std::uint8_t* line, const std::uint8_t* row, const TPassLayout& pass);

struct TPixelConversion {
    std::int32_t BitCount = 0;   // the target's bits per pixel
    std::int32_t PixelBits = 0;  // bits per PNG pixel
    std::int32_t SourceBitDepth = 0;
    std::int32_t PassCount = 1;
    TRowConverter Converter = nullptr;
    TRowPlacer Placer = nullptr;
    TRowPlacer AlphaPlacer = nullptr;
};

// The routines for a header's colour type (0, 2, 3, -1 before any header),
// alpha flag and bit depth. Raises ERODOVO "Read Header(PNG): Error Bitdepth",
// "... not Use AlphaChannel" or "... Error BitDepth" for a depth the colour
// type does not allow. 8-bit truecolour read with `use16BitColor` whose
// significant bits are 5,5,5 or 5,6,5 becomes 5-6-5 pixels.
TPixelConversion SelectConversion(std::int32_t colorType, bool hasAlpha, std::int32_t depth,
                                  bool use16BitColor, std::uint32_t significantBits,
                                  std::int32_t interlaceType);

// Writes the grey ramp for `depth` as blue, green, red, 0 quads; returns its
// number of entries (2, 4, 16 or 256).
std::int32_t WriteGreyRamp(std::uint8_t* quads, std::int32_t depth);

// Lengthens the palette of a 1-, 4- or 8-bit picture with black entries when
// its pixels use indexes beyond it, so that every pixel names a colour.
void CoverIndexesWithPalette(TBitmap& target);

// Gives every pixel of the mask the table entry of the target pixel's palette
// index (the target has 1, 4 or 8 bits per pixel and the mask's size).
void FillAlphaFromPalette(TBitmap& target, TBitmap& mask, const std::uint8_t* table);

}  // namespace kelvo
