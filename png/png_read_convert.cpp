/*
 * Chooses how each decoded PNG row becomes bitmap pixels, going by colour type, bit depth, alpha,
 * significant bits and interlace. SelectConversion returns a converter that turns one pass row
 * into the bitmap's layout and splits alpha into one mask byte per pixel. It also returns placers
 * that copy that row into a bitmap line, either whole or spread over an interlace pass. Alpha is
 * stored inverted, 255 minus the sample. Further helpers write a grey ramp of palette quads,
 * lengthen a palette to cover every index the pixels use, and fill a mask from a per-index table.
 */
#include "png/png_read_convert.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "bitmap/bitmap.h"
#include "png/channel_swap.h"
#include "png/rodovo_error.h"

namespace kelvo {
namespace {

using Byte = std::uint8_t;

// Converters. Each is one loop over the pass's pixels with no format test inside.

const Byte* AsIs(const Byte* data, std::int32_t, Byte*, Byte*) {
    // The raw row is already in the bitmap's layout, so the placer reads it unchanged.
    return data;
}

// Whole input bytes, so a partial last byte yields a nibble that is no pixel.
const Byte* TwoBitToFourBit(const Byte* data, std::int32_t pixels, Byte* out, Byte*) {
    // Example: 5 pixels take 2 input bytes and give 4 output bytes, and the last 3 nibbles are no
    // pixels.
    const std::int32_t bytes = (pixels + 3) / 4;
    for (std::int32_t k = 0; k < bytes; ++k) {
        const unsigned b = data[k];
        // Each two-bit value keeps its value in its own nibble, high pair first, so the pixel
        // order is preserved.
        out[2 * k] = static_cast<Byte>((b >> 6 & 3) << 4 | (b >> 4 & 3));
        out[2 * k + 1] = static_cast<Byte>((b >> 2 & 3) << 4 | (b & 3));
    }
    return out;
}

const Byte* Grey16(const Byte* __restrict data, std::int32_t pixels, Byte* __restrict out, Byte*) {
    // PNG samples are big-endian, so byte 2i is the high byte of each 16-bit grey.
    for (std::int32_t i = 0; i < pixels; ++i) out[i] = data[2 * i];
    return out;
}

const Byte* GreyAlpha8(const Byte* __restrict data, std::int32_t pixels, Byte* __restrict out,
                       Byte* __restrict alpha) {
    for (std::int32_t i = 0; i < pixels; ++i) {
        out[i] = data[2 * i];
        // The mask is written inverted: an opaque 255 becomes 0 and a clear 0 becomes 255.
        alpha[i] = static_cast<Byte>(255 - data[2 * i + 1]);
    }
    return out;
}

const Byte* GreyAlpha16(const Byte* __restrict data, std::int32_t pixels, Byte* __restrict out,
                        Byte* __restrict alpha) {
    for (std::int32_t i = 0; i < pixels; ++i) {
        out[i] = data[4 * i];
        // Offsets 0 and 2 are the high bytes of the grey and alpha samples.
        alpha[i] = static_cast<Byte>(255 - data[4 * i + 2]);
    }
    return out;
}

const Byte* Rgb8(const Byte* __restrict data, std::int32_t pixels, Byte* __restrict out, Byte*) {
    // A negative count would wrap as a size_t, so it becomes zero. Red and blue are swapped into
    // the blue, green, red order the other converters write.
    SwapRedBlue24(data, out, static_cast<std::size_t>(pixels < 0 ? 0 : pixels));
    return out;
}

const Byte* Rgb16(const Byte* __restrict data, std::int32_t pixels, Byte* __restrict out, Byte*) {
    for (std::int32_t i = 0; i < pixels; ++i) {
        // The high bytes of blue, green and red sit at offsets 4, 2 and 0, and blue is written
        // first.
        out[3 * i] = data[6 * i + 4];
        out[3 * i + 1] = data[6 * i + 2];
        out[3 * i + 2] = data[6 * i];
    }
    return out;
}

const Byte* Rgba8(const Byte* __restrict data, std::int32_t pixels, Byte* __restrict out,
                  Byte* __restrict alpha) {
    for (std::int32_t i = 0; i < pixels; ++i) {
        out[3 * i] = data[4 * i + 2];
        out[3 * i + 1] = data[4 * i + 1];
        out[3 * i + 2] = data[4 * i];
        alpha[i] = static_cast<Byte>(255 - data[4 * i + 3]);
    }
    return out;
}

const Byte* Rgba16(const Byte* __restrict data, std::int32_t pixels, Byte* __restrict out,
                   Byte* __restrict alpha) {
    for (std::int32_t i = 0; i < pixels; ++i) {
        out[3 * i] = data[8 * i + 4];
        out[3 * i + 1] = data[8 * i + 2];
        out[3 * i + 2] = data[8 * i];
        // Offset 6 is the high byte of the 16-bit alpha sample.
        alpha[i] = static_cast<Byte>(255 - data[8 * i + 6]);
    }
    return out;
}

inline void Put565(Byte* out, unsigned red, unsigned green, unsigned blue) {
    // Example: red 255, green 128, blue 0 give 31 << 11 | 32 << 5 | 0 = 0xFC00, stored low byte
    // first as 0x00, 0xFC.
    const unsigned word = (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3;
    out[0] = static_cast<Byte>(word);
    out[1] = static_cast<Byte>(word >> 8);
}

const Byte* Rgb565(const Byte* __restrict data, std::int32_t pixels, Byte* __restrict out, Byte*) {
    for (std::int32_t i = 0; i < pixels; ++i)
        Put565(out + 2 * i, data[3 * i], data[3 * i + 1], data[3 * i + 2]);
    return out;
}

const Byte* Rgba565(const Byte* __restrict data, std::int32_t pixels, Byte* __restrict out,
                    Byte* __restrict alpha) {
    for (std::int32_t i = 0; i < pixels; ++i) {
        Put565(out + 2 * i, data[4 * i], data[4 * i + 1], data[4 * i + 2]);
        alpha[i] = static_cast<Byte>(255 - data[4 * i + 3]);
    }
    return out;
}

// Placers.

void WholeRow(Byte* line, const Byte* row, const TPassLayout& pass) {
    // Without interlace, the converted row is already a whole bitmap line of OutputStride bytes.
    std::memcpy(line, row, static_cast<std::size_t>(pass.OutputStride));
}

void WholeMaskRow(Byte* line, const Byte* row, const TPassLayout& pass) {
    // The mask holds one byte per pixel, so PassWidth bytes fill its row.
    std::memcpy(line, row, static_cast<std::size_t>(pass.PassWidth));
}

void SpacedBits(Byte* line, const Byte* row, const TPassLayout& pass) {
    for (std::int32_t i = 0; i < pass.PassWidth; ++i) {
        // Pass bit i, taken most significant first, goes to column PassStart + i × PassStep.
        // Example: start 4, step 8, i = 1 gives x = 12, byte 1, mask 0x08.
        const bool set = (row[i >> 3] >> (7 - (i & 7))) & 1;
        const std::int32_t x = pass.PassStart + i * pass.PassStep;
        const auto bit = static_cast<Byte>(0x80 >> (x & 7));
        line[x >> 3] = static_cast<Byte>(set ? line[x >> 3] | bit : line[x >> 3] & ~bit);
    }
}

void SpacedNibbles(Byte* line, const Byte* row, const TPassLayout& pass) {
    for (std::int32_t i = 0; i < pass.PassWidth; ++i) {
        // Even pass pixels are high nibbles. An odd target column takes the low nibble of its byte
        // and keeps the other nibble.
        const unsigned nibble = (i & 1) ? row[i >> 1] & 0x0F : row[i >> 1] >> 4;
        const std::int32_t x = pass.PassStart + i * pass.PassStep;
        Byte& target = line[x >> 1];
        target =
            static_cast<Byte>((x & 1) ? (target & 0xF0) | nibble : (target & 0x0F) | nibble << 4);
    }
}

template <int N>
void SpacedUnits(Byte* __restrict line, const Byte* __restrict row, const TPassLayout& pass) {
    // The pointer moves PassStep bytes per pixel, so PassStart and PassStep serve here as byte
    // offsets into the line.
    Byte* to = line + pass.PassStart;
    for (std::int32_t i = 0; i < pass.PassWidth; ++i, to += pass.PassStep)
        for (int k = 0; k < N; ++k) to[k] = row[N * i + k];
}

void SpacedMaskBytes(Byte* __restrict line, const Byte* __restrict row, const TPassLayout& pass) {
    // The mask uses its own AlphaStart and AlphaStep, again as byte offsets into its
    // one-byte-per-pixel line.
    Byte* to = line + pass.AlphaStart;
    for (std::int32_t i = 0; i < pass.PassWidth; ++i, to += pass.AlphaStep) *to = row[i];
}

// bitCount is the bitmap's depth after conversion, so 2-bit rows arrive here already as 4 bits.
TRowPlacer SpacedPlacer(std::int32_t bitCount) {
    switch (bitCount) {
        case 1:
            return SpacedBits;
        case 4:
            return SpacedNibbles;
        case 8:
            return SpacedUnits<1>;
        case 16:
            return SpacedUnits<2>;
        default:
            // Any other count, 24 among them, is placed as three-byte units.
            return SpacedUnits<3>;
    }
}

bool OneOf(std::int32_t depth, std::initializer_list<std::int32_t> valid) {
    return std::find(valid.begin(), valid.end(), depth) != valid.end();
}

// Grey and palette images without alpha: 2-bit rows widen to 4 bits, 16-bit
// grey keeps its high bytes, the others are placed as they are.
void SelectIndexed(TPixelConversion& c, std::int32_t depth) {
    c.BitCount = depth;
    c.PixelBits = depth;
    // 2-bit rows are stored at 4 bits, while PixelBits keeps the 2 bits the source row uses.
    if (depth == 2) {
        c.BitCount = 4;
        c.Converter = TwoBitToFourBit;
    } else if (depth == 16) {
        // 16-bit grey is stored at 8 bits by keeping only the high byte of each sample.
        c.BitCount = 8;
        c.Converter = Grey16;
    }
}

void SelectTrueColour(TPixelConversion& c, bool hasAlpha, std::int32_t depth, bool use16BitColor,
                      std::uint32_t significantBits) {
    c.BitCount = 24;
    // PixelBits counts source bits per pixel: for example 32 for 8-bit RGBA and 48 for 16-bit RGB.
    c.PixelBits = depth * (hasAlpha ? 4 : 3);
    c.SourceBitDepth = depth == 8 ? 24 : 48;
    if (depth == 8) {
        c.Converter = hasAlpha ? Rgba8 : Rgb8;
    } else {
        c.Converter = hasAlpha ? Rgba16 : Rgb16;
    }
    // 16-bit samples keep the 24-bit path: the 5-6-5 routines take 8-bit ones.
    const std::uint32_t rgb = significantBits & 0xFFFFFF;
    if (!use16BitColor || depth != 8 || (rgb != 0x050505 && rgb != 0x050605)) return;
    c.BitCount = 16;
    c.SourceBitDepth = rgb == 0x050505 ? 15 : 16;
    c.Converter = hasAlpha ? Rgba565 : Rgb565;
}

}  // namespace

TPixelConversion SelectConversion(std::int32_t colorType, bool hasAlpha, std::int32_t depth,
                                  bool use16BitColor, std::uint32_t significantBits,
                                  std::int32_t interlaceType) {
    TPixelConversion c;
    // The source depth is the PNG depth unless the true-colour branch replaces it.
    c.SourceBitDepth = depth;
    c.Converter = AsIs;
    switch (colorType) {
        case 0:
            if (!OneOf(depth, {1, 2, 4, 8, 16})) throw ERODOVO(msg::ErrorGreyBitdepth);
            if (hasAlpha) {
                if (depth != 8 && depth != 16) throw ERODOVO(msg::NoAlphaChannel);
                // Grey with alpha keeps an 8-bit grey line and sends alpha to the mask. PixelBits
                // is 16 or 32.
                c.BitCount = 8;
                c.PixelBits = depth * 2;
                c.Converter = depth == 8 ? GreyAlpha8 : GreyAlpha16;
            } else {
                SelectIndexed(c, depth);
            }
            break;
        case 2:
            if (depth != 8 && depth != 16) throw ERODOVO(msg::ErrorBitDepth);
            SelectTrueColour(c, hasAlpha, depth, use16BitColor, significantBits);
            break;
        case 3:
            // Palette images allow only 1, 2, 4 or 8 bits, and each keeps its value as an index.
            if (!OneOf(depth, {1, 2, 4, 8})) throw ERODOVO(msg::ErrorBitDepth);
            SelectIndexed(c, depth);
            break;
        default:  // image data before any header: nothing to convert
            break;
    }
    // Interlace type 1 is Adam7's seven passes, so rows are spread by the spaced placers for the
    // converted depth.
    if (interlaceType == 1) {
        c.PassCount = 7;
        c.Placer = SpacedPlacer(c.BitCount);
        c.AlphaPlacer = SpacedMaskBytes;
    } else {
        // Any interlace value other than 1 is handled as one pass of whole rows.
        c.PassCount = 1;
        c.Placer = WholeRow;
        c.AlphaPlacer = WholeMaskRow;
    }
    return c;
}

std::int32_t WriteGreyRamp(std::uint8_t* quads, std::int32_t depth) {
    // Depth 1 gives 2 entries, 2 gives 4, 4 gives 16, and any other depth gives 256.
    const std::int32_t count = depth == 1 ? 2 : depth == 2 ? 4 : depth == 4 ? 16 : 256;
    // The steps are 255, 85, 17 and 1, so every ramp ends at 255. For example, depth 4 gives 0,
    // 17, …, 255.
    const std::int32_t step = 255 / (count - 1);
    for (std::int32_t k = 0; k < count; ++k) {
        const auto grey = static_cast<std::uint8_t>(k * step);
        quads[4 * k] = grey;
        quads[4 * k + 1] = grey;
        quads[4 * k + 2] = grey;
        quads[4 * k + 3] = 0;
    }
    // The quads buffer must hold 4 × count bytes: up to 1024 for 256 entries.
    return count;
}

void CoverIndexesWithPalette(TBitmap& target) {
    const int bits = BitsPerStoredPixel(target.PixelFormat());
    if (bits > 8 || target.Empty()) return;
    const HPALETTE palette = target.Palette();
    const int count = palette ? static_cast<int>(palette->palPalEntry.size()) : 0;
    // A palette that already has an entry for every possible index covers any pixel, so the scan
    // is skipped.
    if (count >= (1 << bits)) return;
    const TBitmap& picture = target;
    const int width = picture.Width();
    int highest = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* line = picture.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            // Any depth other than 8 or 4 is read as 1 bit per pixel, most significant bit first.
            const int index = bits == 8   ? line[x]
                              : bits == 4 ? ((x & 1) ? line[x >> 1] & 0x0F : line[x >> 1] >> 4)
                                          : (line[x >> 3] >> (7 - (x & 7))) & 1;
            highest = std::max(highest, index);
        }
    }
    if (highest < count) return;
    TLogPalette longer;
    if (palette) longer.palPalEntry = palette->palPalEntry;
    // Existing entries are kept and resize appends value-initialised ones. Example: 2 entries with
    // a highest index of 5 become 6.
    longer.palPalEntry.resize(static_cast<std::size_t>(highest) + 1);
    target.SetPalette(CreatePalette(longer));
}

void FillAlphaFromPalette(TBitmap& target, TBitmap& mask, const std::uint8_t* table) {
    // Only the area the two bitmaps share is filled.
    const int width = std::min(target.Width(), mask.Width());
    const int height = std::min(target.Height(), mask.Height());
    if (width <= 0 || height <= 0) return;
    // The table needs an entry for every index the pixels hold, which is up to 256 at 8 bits.
    const int bits = BitsPerStoredPixel(target.PixelFormat());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* line = std::as_const(target).ScanLine(y);
        std::uint8_t* alpha = mask.ScanLine(y);
        if (bits == 1) {
            for (int x = 0; x < width; ++x) alpha[x] = table[(line[x >> 3] >> (7 - (x & 7))) & 1];
        } else if (bits == 4) {
            for (int x = 0; x < width; ++x)
                alpha[x] = table[(x & 1) ? line[x >> 1] & 0x0F : line[x >> 1] >> 4];
        } else if (bits == 8) {
            // At any other depth the mask rows are left as they were.
            for (int x = 0; x < width; ++x) alpha[x] = table[line[x]];
        }
    }
}

}  // namespace kelvo
