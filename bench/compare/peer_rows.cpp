/*
 * Wraps each peer converter's Convert in one command line and turns a thrown exception into exit
 * status 1 with its message on standard error. Both converters get the same loaded picture and the
 * same true-colour rows, so their outputs differ only by their encoders.
 */
#include "bench/compare/peer_rows.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bitmap/bitmap_colours.h"
#include "bitmap/bmp_loader.h"
#include "platform/file_stream.h"

namespace kelvo::bench {

int RunPeerConverter(int argc, char** argv, const char* name, TConvert convert) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s LEVEL IN.bmp OUT.png\n", name);
        return 2;
    }
    try {
        // atoi gives 0 for a LEVEL that is not a number, so a bad level never reaches the usage
        // error.
        return convert(std::atoi(argv[1]), argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

void LoadPicture(const char* path, TBitmap& picture, TBitmap& mask) {
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    // Passing the mask lets TrueColourRow choose RGBA only when the mask comes back non-empty.
    LoadBmp(file, picture, &mask);
}

void TrueColourRow(const TBitmap& picture, const TBitmap& mask, int y,
                   std::vector<std::uint8_t>& out) {
    const auto pixels = static_cast<std::size_t>(picture.Width());
    if (mask.Empty()) {
        // The row is resized to 3 or 4 bytes per pixel before it is filled, so a caller can reuse
        // one vector for every row.
        out.resize(pixels * 3);
        ReadRowRgb(picture, y, out);
    } else {
        out.resize(pixels * 4);
        ReadRowRgba(picture, mask, y, out);
    }
}

}  // namespace kelvo::bench
