/*
 * Turns one row of a bitmap into 8-bit red, green, blue (and alpha) bytes. ReadRow gets the row
 * through ScanLine, checks the buffer, and picks one of three template loops by pixel format.
 * ReadRowRgb and ReadRowRgba only choose the step, and the alpha form then fills every fourth byte
 * from an 8-bit mask.
 */
#include "bitmap/bitmap_colours.h"

#include <stdexcept>
#include <string>

#include "platform/exceptions.h"

namespace kelvo {

namespace {

// 5 or 6 bits widened to 8 by repeating the top bits, as PNG files carry them.
constexpr std::uint8_t Widen(unsigned value, int bits) {
    return static_cast<std::uint8_t>(value << (8 - bits) | value >> (2 * bits - 8));
}

// The loops below are instantiated per format and step (3 or 4 bytes a
// pixel), so that a row costs one switch and no call per pixel.
template <int Step, int Bits>
void IndexedColours(std::span<const TPaletteEntry> entries, const std::uint8_t* row, int width,
                    std::uint8_t* out) {
    const std::size_t count = entries.size();
    for (int x = 0; x < width; ++x, out += Step) {
        std::size_t index;
        // 1-bit rows hold the leftmost pixel in the top bit and 4-bit rows in the high nibble: x =
        // 3 of a 1-bit row is bit 4 of byte 0.
        if constexpr (Bits == 1)
            index = row[x / 8] >> (7 - x % 8) & 1;
        else if constexpr (Bits == 4)
            index = x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
        else
            index = row[x];
        // An index past the palette yields black, and so does every index when the bitmap has no
        // palette.
        if (index < count) {
            const TPaletteEntry& e = entries[index];
            out[0] = e.peRed;
            out[1] = e.peGreen;
            out[2] = e.peBlue;
        } else {
            out[0] = out[1] = out[2] = 0;
        }
    }
}

template <int Step, bool SixBitGreen>
void SixteenBitColours(const std::uint8_t* row, int width, std::uint8_t* out) {
    for (int x = 0; x < width; ++x, out += Step) {
        // Pixels are little-endian 16-bit words: 565 keeps red in bits 11–15, 555 keeps it in bits
        // 10–14, and blue is always in bits 0–4.
        const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
        if constexpr (SixBitGreen) {
            out[0] = Widen(v >> 11 & 31, 5);
            out[1] = Widen(v >> 5 & 63, 6);
        } else {
            out[0] = Widen(v >> 10 & 31, 5);
            out[1] = Widen(v >> 5 & 31, 5);
        }
        out[2] = Widen(v & 31, 5);
    }
}

// Blue, green, red (and for 32 bits an unused byte) in `Size` bytes a pixel.
template <int Step, int Size>
void TrueColours(const std::uint8_t* row, int width, std::uint8_t* out) {
    for (int x = 0; x < width; ++x, out += Step, row += Size) {
        // Stored order is blue, green, red, so the bytes are swapped to put red first.
        out[0] = row[2];
        out[1] = row[1];
        out[2] = row[0];
    }
}

template <int Step>
void ReadRow(const TBitmap& picture, int y, std::span<std::uint8_t> out) {
    const int width = picture.Width();
    const std::uint8_t* row = picture.ScanLine(y);
    // The buffer is checked after ScanLine, so a row outside the picture raises the range error
    // even when the buffer is short.
    if (out.size() < static_cast<std::size_t>(width) * Step)
        throw std::length_error("row colours: buffer of " + std::to_string(out.size()) +
                                " bytes for " + std::to_string(width) + " pixels");
    const HPALETTE palette = picture.Palette();
    std::span<const TPaletteEntry> entries;
    if (palette) entries = palette->palPalEntry;
    switch (picture.PixelFormat()) {
        case pf1bit:
            return IndexedColours<Step, 1>(entries, row, width, out.data());
        case pf4bit:
            return IndexedColours<Step, 4>(entries, row, width, out.data());
        case pf8bit:
            return IndexedColours<Step, 8>(entries, row, width, out.data());
        case pf15bit:
            return SixteenBitColours<Step, false>(row, width, out.data());
        case pf16bit:
            return SixteenBitColours<Step, true>(row, width, out.data());
        case pfDevice:
        case pf24bit:
            return TrueColours<Step, 3>(row, width, out.data());
        case pf32bit:
            return TrueColours<Step, 4>(row, width, out.data());
        case pfCustom:
            break;
    }
    // pfCustom, and any value outside the cases above, ends here.
    throw EInvalidGraphic(std::string(msg::InvalidPixelFormat));
}

}  // namespace

void ReadRowRgb(const TBitmap& picture, int y, std::span<std::uint8_t> rgb) {
    ReadRow<3>(picture, y, rgb);
}

void ReadRowRgba(const TBitmap& picture, const TBitmap& mask, int y, std::span<std::uint8_t> rgba) {
    if (!mask.Empty() && (mask.Width() != picture.Width() || mask.Height() != picture.Height() ||
                          mask.PixelFormat() != pf8bit))
        throw std::invalid_argument("row colours: the alpha mask does not fit the picture");
    ReadRow<4>(picture, y, rgba);
    const auto width = static_cast<std::size_t>(picture.Width());
    if (mask.Empty()) {
        for (std::size_t x = 0; x < width; ++x) rgba[4 * x + 3] = 255;
        return;
    }
    const std::uint8_t* alpha = mask.ScanLine(y);
    for (std::size_t x = 0; x < width; ++x)
        rgba[4 * x + 3] = static_cast<std::uint8_t>(255 - alpha[x]);
}

}  // namespace kelvo
