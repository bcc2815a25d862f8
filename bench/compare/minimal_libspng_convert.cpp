// A minimal BMP to PNG converter on libspng, beside the libpng one in
// bench/compare/compare.sh: our BMP loader, then libspng's encoder with all filters at
// the given zlib level, row by row, in the same PNG layout as the libpng one.
// usage: minimal_libspng_convert LEVEL IN.bmp OUT.png
#include <spng.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/compare/peer_rows.h"

namespace {

using namespace kelvo;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Frees the encoder context on every return from Convert.
struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

int Convert(int level, const char* in, const char* out) {
    TBitmap picture, mask;
    bench::LoadPicture(in, picture, mask);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(out, "wb"));
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!file || !ctx) return 1;
    spng_ctx* c = ctx.get();
    spng_set_png_file(c, file.get());
    spng_set_option(c, SPNG_IMG_COMPRESSION_LEVEL, level);
    // The zlib level and the full choice of filters match the libpng converter's settings.
    spng_set_option(c, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_ALL);

    const TPixelFormat format = picture.PixelFormat();
    const bool indexed = format == pf1bit || format == pf4bit || format == pf8bit;
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(picture.Width());
    ihdr.height = static_cast<std::uint32_t>(picture.Height());
    if (indexed) {
        ihdr.bit_depth = format == pf1bit ? 1 : format == pf4bit ? 4 : 8;
        ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
        spng_plte plte{};
        for (const TPaletteEntry& e : picture.Palette()->palPalEntry) {
            // An spng_plte holds at most 256 entries, and any palette entries past that are
            // dropped.
            if (plte.n_entries == 256) break;
            // The fourth field is alpha, set to 255 (opaque).
            plte.entries[plte.n_entries++] = {e.peRed, e.peGreen, e.peBlue, 255};
        }
        spng_set_ihdr(c, &ihdr);
        spng_set_plte(c, &plte);
    } else {
        ihdr.bit_depth = 8;
        ihdr.color_type =
            mask.Empty() ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
        spng_set_ihdr(c, &ihdr);
    }
    // With SPNG_ENCODE_PROGRESSIVE, no image is passed here and the rows follow one by one through
    // spng_encode_row. SPNG_ENCODE_FINALIZE has the stream finished after the last row.
    if (spng_encode_image(c, nullptr, 0, SPNG_FMT_PNG,
                          SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) != 0)
        return 1;
    std::vector<std::uint8_t> row;
    // The packed row length in bytes is rounded up. For example, 2000 pixels at 4 bits give
    // (8000+7)/8 = 1000 bytes, and 2001 pixels at 1 bit give 251.
    const std::size_t packed = (static_cast<std::size_t>(ihdr.width) * ihdr.bit_depth + 7) / 8;
    for (int y = 0; y < picture.Height(); ++y) {
        int status;
        if (indexed) {
            status = spng_encode_row(c, picture.ScanLine(y), packed);
        } else {
            bench::TrueColourRow(picture, mask, y, row);
            status = spng_encode_row(c, row.data(), row.size());
        }
        // libspng answers the last row with SPNG_EOI instead of 0, so both count as success.
        if (status != 0 && status != SPNG_EOI) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return kelvo::bench::RunPeerConverter(argc, argv, "minimal_libspng_convert", Convert);
}
