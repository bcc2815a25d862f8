// A minimal BMP to PNG converter on libpng, the bar kelvo-convert is measured
// against in bench/compare/compare.sh: our BMP loader, then libpng's writer with its
// adaptive filters at the given zlib level.
// usage: minimal_libpng_convert LEVEL IN.bmp OUT.png
#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/compare/peer_rows.h"

namespace {

using namespace kelvo;

// Closes the output file on every return from Convert.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Owns libpng's write and info structs, and the destructor frees both when Convert returns.
class PngWriter {
public:
    PngWriter() {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PngWriter() { png_destroy_write_struct(&png_, &info_); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    png_structp png() { return png_; }
    png_infop info() { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

int Convert(int level, const char* in, const char* out) {
    TBitmap picture, mask;
    bench::LoadPicture(in, picture, mask);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(out, "wb"));
    PngWriter writer;
    // When the write struct could not be made, the info struct stays null, so one check covers
    // both allocations.
    if (!file || !writer.info()) return 1;
    png_structp png = writer.png();
    png_infop info = writer.info();
    // libpng reports errors by jumping back here. setjmp then returns nonzero, and Convert gives
    // 1.
    if (setjmp(png_jmpbuf(png))) return 1;
    png_init_io(png, file.get());
    png_set_compression_level(png, level);
    // With every filter allowed, libpng picks a filter for each row adaptively.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);

    const TPixelFormat format = picture.PixelFormat();
    const bool indexed = format == pf1bit || format == pf4bit || format == pf8bit;
    const int w = picture.Width(), h = picture.Height();
    if (indexed) {
        // The PNG bit depth follows the picture's format, and the ScanLine rows are written as
        // they are, already packed at that depth.
        const int depth = format == pf1bit ? 1 : format == pf4bit ? 4 : 8;
        std::vector<png_color> colours;
        for (const TPaletteEntry& e : picture.Palette()->palPalEntry)
            colours.push_back({e.peRed, e.peGreen, e.peBlue});
        png_set_IHDR(png, info, w, h, depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        // The palette keeps every entry the picture's palette holds, in order, so the pixel
        // indexes keep their meaning.
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
        png_write_info(png, info);
        for (int y = 0; y < h; ++y) png_write_row(png, picture.ScanLine(y));
    } else {
        // Every other format is written as 8-bit RGB, or as RGBA when the loader produced a
        // non-empty mask.
        png_set_IHDR(png, info, w, h, 8, mask.Empty() ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        std::vector<png_byte> row;
        for (int y = 0; y < h; ++y) {
            bench::TrueColourRow(picture, mask, y, row);
            png_write_row(png, row.data());
        }
    }
    // Writes the closing chunks. FileCloser then closes the file on the way out.
    png_write_end(png, info);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return kelvo::bench::RunPeerConverter(argc, argv, "minimal_libpng_convert", Convert);
}
