/*
 * Gives the small peer converter programs a common command line and turns our BMP pictures into
 * 8-bit sample rows. RunPeerConverter passes the level and the two paths to the converter.
 * LoadPicture reads the picture and its mask. TrueColourRow then expands one stored row at a time,
 * in RGB order, with alpha only when the mask is non-empty.
 */
#include "bench/peer_rows.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bitmap/bmp_loader.h"
#include "platform/file_stream.h"

namespace kelvo::bench {

namespace {

// Repeats a channel's top bits in the low bits freed by the shift, so the maximum maps to 255.
// With 5 bits, 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132.
std::uint8_t Widen(unsigned v, int bits) {
    return static_cast<std::uint8_t>(v << (8 - bits) | v >> (2 * bits - 8));
}

}  // namespace

int RunPeerConverter(int argc, char** argv, const char* name, TConvert convert) {
    // Exit code 2 means a wrong argument count and 1 means a thrown exception. Otherwise the
    // converter's own result is returned. A non-numeric level reaches the converter as 0 through
    // atoi.
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s LEVEL IN.bmp OUT.png\n", name);
        return 2;
    }
    try {
        return convert(std::atoi(argv[1]), argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

void LoadPicture(const char* path, TBitmap& picture, TBitmap& mask) {
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    LoadBmp(file, picture, &mask);
}

void TrueColourRow(const TBitmap& picture, const TBitmap& mask, int y,
                   std::vector<std::uint8_t>& out) {
    const std::uint8_t* row = picture.ScanLine(y);
    const int w = picture.Width();
    const bool alpha = !mask.Empty();
    const int channels = alpha ? 4 : 3;
    out.resize(static_cast<std::size_t>(w) * channels);
    for (int x = 0; x < w; ++x) {
        std::uint8_t* p = &out[static_cast<std::size_t>(x) * channels];
        switch (picture.PixelFormat()) {
            case pf15bit: {
                // The 16-bit word is little-endian and holds 5 bits per channel, with the first
                // output channel in bits 10 to 14.
                const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
                p[0] = Widen(v >> 10 & 31, 5);
                p[1] = Widen(v >> 5 & 31, 5);
                p[2] = Widen(v & 31, 5);
                break;
            }
            case pf16bit: {
                const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
                p[0] = Widen(v >> 11, 5);
                p[1] = Widen(v >> 5 & 63, 6);
                p[2] = Widen(v & 31, 5);
                break;
            }
            case pf32bit:
                p[0] = row[4 * x + 2];
                p[1] = row[4 * x + 1];
                p[2] = row[4 * x];
                break;
            default:
                p[0] = row[3 * x + 2];
                p[1] = row[3 * x + 1];
                p[2] = row[3 * x];
                break;
        }
        // The mask is inverted, so a mask byte of 0 gives alpha 255.
        if (alpha) p[3] = static_cast<std::uint8_t>(255 - mask.ScanLine(y)[x]);
    }
}

}  // namespace kelvo::bench
