#include "cli/picture_compare.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_colours.h"
#include "bitmap/pixel_format.h"
#include "cli/png_container_check.h"
#include "platform/file_stream.h"
#include "platform/memory_stream.h"
#include "png/rodovo.h"

namespace kelvo {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Row y of an alpha mask as alpha values; opaque without a mask.
void RowAlpha(const TBitmap& mask, int y, int width, Bytes& alpha) {
    alpha.assign(static_cast<std::size_t>(width), 255);
    if (mask.Empty()) return;
    const std::uint8_t* row = mask.ScanLine(y);
    for (int x = 0; x < width; ++x) alpha[x] = static_cast<std::uint8_t>(255 - row[x]);
}

// The first pixel at which two rows of `bytesPerPixel` differ, or -1.
int FirstDifference(const Bytes& a, const Bytes& b, int bytesPerPixel) {
    if (std::memcmp(a.data(), b.data(), a.size()) == 0) return -1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return static_cast<int>(i) / bytesPerPixel;
    }
    return -1;
}

// Colour of palette index `index`; black past the palette, as the reader shows it.
TPaletteEntry IndexColour(const TBitmap& picture, std::size_t index) {
    const HPALETTE palette = picture.Palette();
    if (!palette || index >= palette->palPalEntry.size()) return {};
    return palette->palPalEntry[index];
}

// True when every index the pixels can hold shows the same colour in both.
bool SameIndexColours(const TBitmap& a, const TBitmap& b) {
    const std::size_t indexes = std::size_t{1} << BitsPerStoredPixel(a.PixelFormat());
    for (std::size_t i = 0; i < indexes; ++i) {
        const TPaletteEntry ea = IndexColour(a, i), eb = IndexColour(b, i);
        if (ea.peRed != eb.peRed || ea.peGreen != eb.peGreen || ea.peBlue != eb.peBlue)
            return false;
    }
    return true;
}

// Bits of one row's pixels when both pictures store pixels the same way, so
// equal stored bits mean equal colours; 0 otherwise.
std::int64_t ComparableRowBits(const TBitmap& a, const TBitmap& b) {
    if (a.PixelFormat() != b.PixelFormat()) return 0;
    switch (a.PixelFormat()) {
        case pf1bit:
        case pf4bit:
        case pf8bit:
            if (!SameIndexColours(a, b)) return 0;
            [[fallthrough]];
        case pf24bit:
            return std::int64_t{a.Width()} * BitsPerStoredPixel(a.PixelFormat());
        default:
            return 0;
    }
}

bool SameStoredRow(const std::uint8_t* a, const std::uint8_t* b, std::int64_t bits) {
    const auto whole = static_cast<std::size_t>(bits / 8);
    if (std::memcmp(a, b, whole) != 0) return false;
    const int rest = static_cast<int>(bits % 8);
    if (rest == 0) return true;
    const unsigned mask = 0xFFu << (8 - rest) & 0xFFu;  // the leftmost pixels come first
    return ((a[whole] ^ b[whole]) & mask) == 0;
}

// The first pixel at which a 32-bit row (blue, green, red, unused) and a
// 24-bit row show other colours, or -1: a 32-bit bitmap reads back as 24 bits
// and its mask.
int FirstDifferenceWideNarrow(const std::uint8_t* wide, const std::uint8_t* narrow, int width) {
    for (int x = 0; x < width; ++x) {
        if (wide[4 * x] != narrow[3 * x] || wide[4 * x + 1] != narrow[3 * x + 1] ||
            wide[4 * x + 2] != narrow[3 * x + 2])
            return x;
    }
    return -1;
}

// The first pixel at which two mask rows differ, or -1; both store 255 minus alpha.
int FirstMaskDifference(const std::uint8_t* a, const std::uint8_t* b, int width) {
    const auto bytes = static_cast<std::size_t>(width);
    if (std::memcmp(a, b, bytes) == 0) return -1;
    return static_cast<int>(std::mismatch(a, a + bytes, b).first - a);
}

std::string SizeText(const TBitmap& picture) {
    return std::to_string(picture.Width()) + "x" + std::to_string(picture.Height());
}

}  // namespace

void VerifyConversion(const TBitmap& source, const TBitmap& sourceMask,
                      const std::string& pngFileName) {
    // Read once: the container check and the decoder see the same bytes.
    TMemoryStream bytes;
    {
        TFileStream file(pngFileName, fmOpenRead | fmShareDenyWrite);
        bytes.LoadFromStream(file);
    }
    CheckPngContainer(bytes.Memory(), static_cast<std::size_t>(bytes.Size()));
    TRODOVO written;
    written.WholeImageData = true;
    bytes.SetPosition(0);
    written.LoadFromStream(bytes);
    const TBitmap& decoded = written.Bitmap();
    const TBitmap& decodedMask = written.AlphaBitmap();
    if (decoded.Width() != source.Width() || decoded.Height() != source.Height()) {
        throw EVerifyError(
            FormatText(msg::VerifySizeDiffers, {SizeText(source), SizeText(decoded)}));
    }
    // Rows stored alike, or as 32 and 24 bits, are compared as they are; the
    // others colour by colour. The read-back is the price of --verify, so the
    // comparison after it stays cheap.
    const int width = source.Width();
    const std::int64_t storedBits = ComparableRowBits(source, decoded);
    const bool wideToNarrow = source.PixelFormat() == pf32bit && decoded.PixelFormat() == pf24bit;
    const bool bothMasks = !sourceMask.Empty() && !decodedMask.Empty();
    Bytes wantRgb(static_cast<std::size_t>(width) * 3), gotRgb(wantRgb.size());
    Bytes wantAlpha, gotAlpha;
    for (int y = 0; y < source.Height(); ++y) {
        int colourX = -1;
        if (wideToNarrow) {
            colourX = FirstDifferenceWideNarrow(source.ScanLine(y), decoded.ScanLine(y), width);
        } else if (!storedBits ||
                   !SameStoredRow(source.ScanLine(y), decoded.ScanLine(y), storedBits)) {
            ReadRowRgb(source, y, wantRgb);
            ReadRowRgb(decoded, y, gotRgb);
            colourX = FirstDifference(wantRgb, gotRgb, 3);
        }
        if (colourX >= 0) {
            throw EVerifyError(
                FormatText(msg::VerifyColourDiffers, {std::to_string(colourX), std::to_string(y)}));
        }
        int alphaX = -1;
        if (bothMasks) {
            alphaX = FirstMaskDifference(sourceMask.ScanLine(y), decodedMask.ScanLine(y), width);
        } else {
            RowAlpha(sourceMask, y, width, wantAlpha);
            RowAlpha(decodedMask, y, width, gotAlpha);
            alphaX = FirstDifference(wantAlpha, gotAlpha, 1);
        }
        if (alphaX >= 0) {
            throw EVerifyError(
                FormatText(msg::VerifyAlphaDiffers, {std::to_string(alphaX), std::to_string(y)}));
        }
    }
}

}  // namespace kelvo
