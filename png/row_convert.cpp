/*
 * Converts one bitmap row into a raw PNG row. ConvertRow picks a path from the source's bits per
 * pixel. True-colour sources (15, 16, 24, 32 bits) go through templates specialised by depth,
 * output kind and whether the pass takes every column. Palette sources (1, 4, 8 bits) are copied
 * or repacked, then mapped through the layout's grey table when the output is grey. Alpha always
 * comes from the mask byte of the same source column, inverted.
 */
#include "png/row_convert.h"

#include <cstring>

#include "png/channel_swap.h"
#include "png/png_colors.h"

namespace kelvo {

namespace {

struct Rgb {
    std::uint32_t r, g, b;
};

// Channels of the pixel at column k of a 15-, 16-, 24- or 32-bit row, widened
// to 8 bits with their top bits repeated below.
template <int Bits>
inline Rgb FetchTrueColour(const std::uint8_t* row, std::int64_t k) {
    if constexpr (Bits == 15 || Bits == 16) {
        // Pixels are little-endian 16-bit words. In the 15-bit form the top bit is ignored and red
        // sits at bits 10..14; in the 16-bit form red takes bits 11..15 and green six bits.
        const std::uint32_t w = row[2 * k] | (row[2 * k + 1] << 8);
        const std::uint32_t r5 = Bits == 15 ? (w >> 10) & 31 : w >> 11;
        const std::uint32_t b5 = w & 31;
        std::uint32_t g;
        if constexpr (Bits == 15) {
            const std::uint32_t g5 = (w >> 5) & 31;
            // Repeating the top bits fills the low ones so that full scale stays full: 5-bit 31
            // becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
            g = (g5 << 3) | (g5 >> 2);
        } else {
            const std::uint32_t g6 = (w >> 5) & 63;
            // Six-bit green repeats its top two bits: 63 becomes 252 | 3 = 255.
            g = (g6 << 2) | (g6 >> 4);
        }
        return {(r5 << 3) | (r5 >> 2), g, (b5 << 3) | (b5 >> 2)};
    } else {
        constexpr int n = Bits / 8;
        // 24- and 32-bit pixels are stored blue, green, red, with any fourth byte ignored, so red
        // is the pixel's third byte.
        return {row[n * k + 2], row[n * k + 1], row[n * k]};
    }
}

// The column loop is instantiated for contiguous rows too, so that the
// compiler sees a unit step there.
template <int Bits, PngRowKind Kind, bool Contiguous>
void ConvertTrueColour(const RowLayout& layout, const std::uint8_t* source,
                       const std::uint8_t* mask, std::uint8_t* out) {
    const std::int64_t width = layout.passWidth;
    if constexpr (Bits == 24 && Kind == PngRowKind::Rgb && Contiguous) {
        // A whole 24-bit row going to RGB only needs the first and third byte of each pixel
        // swapped, which is done in one call.
        return SwapRedBlue24(source, out, static_cast<std::size_t>(width));
    }
    // Output pixel i takes source column first + i * step; for example, first 4 and step 8 give
    // columns 4, 12, 20.
    const std::int64_t first = Contiguous ? 0 : layout.firstColumn;
    const std::int64_t step = Contiguous ? 1 : layout.columnStep;
    for (std::int64_t i = 0; i < width; ++i) {
        const std::int64_t k = first + i * step;
        const Rgb c = FetchTrueColour<Bits>(source, k);
        if constexpr (Kind == PngRowKind::Rgb) {
            out[3 * i] = static_cast<std::uint8_t>(c.r);
            out[3 * i + 1] = static_cast<std::uint8_t>(c.g);
            out[3 * i + 2] = static_cast<std::uint8_t>(c.b);
        } else if constexpr (Kind == PngRowKind::Rgba) {
            out[4 * i] = static_cast<std::uint8_t>(c.r);
            out[4 * i + 1] = static_cast<std::uint8_t>(c.g);
            out[4 * i + 2] = static_cast<std::uint8_t>(c.b);
            // The mask holds 255 minus alpha and is indexed by source column, not by output
            // position: mask 0 gives alpha 255.
            out[4 * i + 3] = static_cast<std::uint8_t>(255 - mask[k]);
        } else if constexpr (Kind == PngRowKind::Gray) {
            out[i] = static_cast<std::uint8_t>(GreyOf(c.r, c.g, c.b));
        } else {
            out[2 * i] = static_cast<std::uint8_t>(GreyOf(c.r, c.g, c.b));
            out[2 * i + 1] = static_cast<std::uint8_t>(255 - mask[k]);
        }
    }
}

template <int Bits, PngRowKind Kind>
void ConvertTrueColour(const RowLayout& layout, const std::uint8_t* source,
                       const std::uint8_t* mask, std::uint8_t* out) {
    // Only a pass that starts at column 0 with step 1, such as a non-interlaced row, takes the
    // contiguous instantiation.
    if (layout.firstColumn == 0 && layout.columnStep == 1)
        ConvertTrueColour<Bits, Kind, true>(layout, source, mask, out);
    else
        ConvertTrueColour<Bits, Kind, false>(layout, source, mask, out);
}

template <int Bits>
void ConvertTrueColourKind(const RowLayout& layout, const std::uint8_t* source,
                           const std::uint8_t* mask, std::uint8_t* out) {
    switch (layout.kind) {
        case PngRowKind::Rgba:
            return ConvertTrueColour<Bits, PngRowKind::Rgba>(layout, source, mask, out);
        case PngRowKind::Gray:
            return ConvertTrueColour<Bits, PngRowKind::Gray>(layout, source, mask, out);
        case PngRowKind::GrayAlpha:
            return ConvertTrueColour<Bits, PngRowKind::GrayAlpha>(layout, source, mask, out);
        // Any other kind, Palette included, is written as RGB.
        default:
            return ConvertTrueColour<Bits, PngRowKind::Rgb>(layout, source, mask, out);
    }
}

inline std::uint32_t IndexAt(const std::uint8_t* row, std::int32_t bits, std::int64_t k) {
    // Sub-byte indexes are packed from the most significant bit. The 1-bit pixel 10 is bit 5 of
    // byte 1, and a 4-bit pixel at an even column is the high nibble.
    if (bits == 1) return (row[k >> 3] >> (7 - (k & 7))) & 1;
    if (bits == 4) return (row[k >> 1] >> ((k & 1) ? 0 : 4)) & 15;
    return row[k];
}

// The pass's pixels packed afresh from the most significant bits down; spare
// low bits of a last, partly filled byte stay zero.
void PackIndexes(const RowLayout& layout, const std::uint8_t* source, std::uint8_t* out) {
    const std::int32_t bits = layout.sourceBits;
    const std::int64_t width = layout.passWidth;
    if (bits == 8) {
        for (std::int64_t i = 0; i < width; ++i)
            out[i] = source[layout.firstColumn + i * layout.columnStep];
        return;
    }
    // The output is zeroed first because pixels are ORed into it.
    std::memset(out, 0, static_cast<std::size_t>(RawRowBytes(width, bits)));
    const int perByte = 8 / bits;
    for (std::int64_t i = 0; i < width; ++i) {
        const std::uint32_t index =
            IndexAt(source, bits, layout.firstColumn + i * layout.columnStep);
        // Pixel i lands at shift 8 - bits * (1 + i mod perByte): for 4 bits that is 4 then 0, for
        // 1 bit 7 down to 0.
        const int shift = 8 - bits * (1 + static_cast<int>(i % perByte));
        out[i / perByte] |= static_cast<std::uint8_t>(index << shift);
    }
}

void ConvertIndexed(const RowLayout& layout, const std::uint8_t* source, const std::uint8_t* mask,
                    std::uint8_t* out) {
    const std::int32_t bits = layout.sourceBits;
    const std::uint8_t* map = layout.grayMap;
    // Each index is looked up in the grey map and paired with the inverted mask byte of the same
    // column.
    if (layout.kind == PngRowKind::GrayAlpha) {  // 8-bit sources only
        for (std::int64_t i = 0; i < layout.passWidth; ++i) {
            const std::int64_t k = layout.firstColumn + i * layout.columnStep;
            out[2 * i] = map[source[k]];
            out[2 * i + 1] = static_cast<std::uint8_t>(255 - mask[k]);
        }
        return;
    }
    std::int64_t bytes;
    // Without interlacing, the packed source row already is the raw row: sourceStride bytes for 1-
    // and 4-bit rows, passWidth bytes for 8-bit ones. Interlaced passes must be repacked.
    if (!layout.interlaced && bits < 8) {
        bytes = layout.sourceStride;
        std::memcpy(out, source, static_cast<std::size_t>(bytes));
    } else if (!layout.interlaced) {
        bytes = layout.passWidth;
        std::memcpy(out, source, static_cast<std::size_t>(bytes));
    } else {
        bytes = RawRowBytes(layout.passWidth, bits);
        PackIndexes(layout, source, out);
    }
    // Palette rows keep their indexes; only grey rows are remapped, over every byte just written.
    if (layout.kind != PngRowKind::Gray) return;
    if (bits == 1) {
        // A 1-bit grey row is inverted only when index 0 maps to white. Every bit of each byte is
        // flipped, spare low bits included.
        if (map[0] == 255)
            for (std::int64_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
    } else if (bits == 4) {
        for (std::int64_t i = 0; i < bytes; ++i)
            out[i] = static_cast<std::uint8_t>((map[out[i] >> 4] << 4) | (map[out[i] & 15] & 15));
    } else {
        for (std::int64_t i = 0; i < bytes; ++i) out[i] = map[out[i]];
    }
}

}  // namespace

void ConvertRow(const RowLayout& layout, const std::uint8_t* source, const std::uint8_t* mask,
                std::uint8_t* out) {
    // Any depth other than 15, 16, 24 and 32 is taken as palette indexes.
    switch (layout.sourceBits) {
        case 15:
            return ConvertTrueColourKind<15>(layout, source, mask, out);
        case 16:
            return ConvertTrueColourKind<16>(layout, source, mask, out);
        case 24:
            return ConvertTrueColourKind<24>(layout, source, mask, out);
        case 32:
            return ConvertTrueColourKind<32>(layout, source, mask, out);
        default:
            return ConvertIndexed(layout, source, mask, out);
    }
}

}  // namespace kelvo
