/*
 * Reads PNG bytes through libpng in independent ways. DecodePng uses libpng's simplified API to
 * get display RGBA. DecodePngSamples drives the low-level reader with explicit transformations to
 * get the stored samples. ReadPngInfo and ReadPngChunks report header values and the raw chunk
 * framing. The low-level paths share LibpngRead, which reads from an in-memory span and turns
 * every libpng error into std::runtime_error, so callers need no setjmp. The file overloads load
 * the whole file with ReadWholeFile and then decode from memory.
 */
#include "tests/support/png_oracle.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "tests/support/utf8_file_path.h"

namespace kelvo::test {

RgbaImage DecodePng(std::span<const std::uint8_t> bytes) {
    png_image image;
    // The simplified API needs a zeroed png_image with its version set before begin_read.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw std::runtime_error(image.message);
    // Setting format after the header read asks libpng to convert whatever the file holds to 8-bit
    // RGBA; a row stride of 0 in finish_read means rows packed at width times four bytes.
    image.format = PNG_FORMAT_RGBA;
    RgbaImage out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        std::string message = image.message;
        png_image_free(&image);
        throw std::runtime_error(message);
    }
    return out;
}

RgbaImage DecodePngFile(const std::filesystem::path& path) {
    const auto bytes = ReadWholeFile(path);
    return DecodePng(bytes);
}

// The UTF-8 string becomes a filesystem path through Utf8FilePath, then the path overload does the
// reading.
RgbaImage DecodePngFile(const std::string& utf8Path) {
    return DecodePngFile(Utf8FilePath(utf8Path));
}

namespace {

struct ReadSource {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

// Serves libpng's reads from the span in order. The remaining-size test avoids overflowing at +
// count, and a read past the end raises png_error, which reaches ThrowPngError and leaves as
// std::runtime_error.
void ReadFromSpan(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->at < count) png_error(png, "read past the end");
    std::memcpy(out, source->bytes.data() + source->at, count);
    source->at += count;
}

// Installed as libpng's error handler: throwing unwinds out of libpng into the caller instead of
// returning, so LibpngRead's destructor still frees the structures.
[[noreturn]] void ThrowPngError(png_structp, png_const_charp message) {
    throw std::runtime_error(message);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// A libpng read over bytes, its structures freed on every way out.
class LibpngRead {
public:
    // warningsFail routes libpng warnings to the same throwing handler; ignoreCrc makes bad chunk
    // CRCs neither errors nor warnings, and the chunk data is still used.
    LibpngRead(std::span<const std::uint8_t> bytes, bool ignoreCrc, bool warningsFail = false)
        : source_{bytes} {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ThrowPngError,
                                     warningsFail ? ThrowPngError : IgnoreWarning);
        if (!png) throw std::runtime_error("png_create_read_struct failed");
        info = png_create_info_struct(png);
        // source_ is a member, so its address stays valid for every ReadFromSpan call while the
        // object lives; copying is deleted because two copies would destroy the same structures
        // twice.
        png_set_read_fn(png, &source_, ReadFromSpan);
        if (ignoreCrc) png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    }
    ~LibpngRead() { png_destroy_read_struct(&png, &info, nullptr); }
    LibpngRead(const LibpngRead&) = delete;
    LibpngRead& operator=(const LibpngRead&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;

private:
    ReadSource source_;
};

// Throws when a pixel's palette index lies past the file's PLTE.
void CheckPaletteIndexes(std::span<const std::uint8_t> bytes, bool ignoreCrc) {
    // A second, separate read of the bytes with warnings made fatal; it returns early for anything
    // but a palette image.
    LibpngRead read(bytes, ignoreCrc, true);
    png_structp png = read.png;
    png_infop info = read.info;
    // Images wider or taller than 2^20 pixels fail as a libpng error, which bounds the row buffer.
    png_set_user_limits(png, 1 << 20, 1 << 20);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) return;
    png_colorp palette = nullptr;
    int entries = 0;
    png_get_PLTE(png, info, &palette, &entries);
    // Packing widens 1, 2 and 4-bit indexes to one byte each with no palette lookup, so row[x] is
    // pixel x's index.
    png_set_packing(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const auto width = png_get_image_width(png, info);
    const auto height = png_get_image_height(png, info);
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    int highest = -1;
    // With interlace handling each pass reads all height rows into the one buffer, and the largest
    // byte seen is kept; for example a byte of 16 against a 16-entry PLTE throws.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, row.data(), nullptr);
            for (png_uint_32 x = 0; x < width; ++x) highest = std::max<int>(highest, row[x]);
        }
    png_read_end(png, nullptr);
    if (highest >= entries)
        throw std::runtime_error("palette index " + std::to_string(highest) + " past the " +
                                 std::to_string(entries) + " entries of PLTE");
}

}  // namespace

RgbaImage DecodePngSamples(std::span<const std::uint8_t> bytes, SampleOptions options) {
    // Every transformation is registered before png_read_update_info, which fixes the output row
    // layout that rowbytes reports.
    LibpngRead read(bytes, options.ignoreCrc, options.strict);
    png_structp png = read.png;
    png_infop info = read.info;
    png_set_user_limits(png, 1 << 20, 1 << 20);
    png_read_info(png, info);
    const int colourType = png_get_color_type(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    // The tRNS alpha is requested only when the option is set and the file has a tRNS chunk.
    if (colourType == PNG_COLOR_TYPE_PALETTE && options.paletteTransparency &&
        png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // colourType is the file's own type, so palette images, which lack the alpha bit, also get the
    // 255 filler.
    if (!(colourType & PNG_COLOR_MASK_ALPHA)) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    RgbaImage out;
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    // Guards that the transformations give exactly four bytes per pixel, since the row pointers
    // below assume that layout.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(out.width) * 4)
        throw std::runtime_error("unexpected row size after transformations");
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    // Row pointers point straight into out.rgba, top row first, so png_read_image decodes in place
    // and assembles interlaced passes there.
    std::vector<png_bytep> rows(static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y)
        rows[static_cast<std::size_t>(y)] =
            out.rgba.data() + static_cast<std::size_t>(y) * out.width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    // Expanding a palette also turns its tRNS into alpha.
    if (colourType == PNG_COLOR_TYPE_PALETTE && !options.paletteTransparency)
        for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    // The strict index check runs only after a successful decode, as a second read of the same
    // bytes.
    if (options.strict) CheckPaletteIndexes(bytes, options.ignoreCrc);
    return out;
}

// Only png_read_info runs, so only the chunks before the first IDAT are reported; a chunk placed
// after the image data, such as a late tIME, is not seen.
PngInfo ReadPngInfo(std::span<const std::uint8_t> bytes, bool ignoreCrc) {
    LibpngRead read(bytes, ignoreCrc);
    png_structp png = read.png;
    png_infop info = read.info;
    png_read_info(png, info);
    PngInfo out;
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.bitDepth = png_get_bit_depth(png, info);
    out.colourType = png_get_color_type(png, info);
    out.interlace = png_get_interlace_type(png, info);
    png_fixed_point gamma = 0;
    if (png_get_gAMA_fixed(png, info, &gamma)) {
        out.hasGamma = true;
        out.gamma = static_cast<std::uint32_t>(gamma);
    }
    // libpng fills the eight values as white, red, green, blue, each x then y.
    png_fixed_point c[8] = {};
    if (png_get_cHRM_fixed(png, info, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7])) {
        out.hasChromaticities = true;
        for (int i = 0; i < 8; ++i) out.chromaticities[i] = static_cast<std::uint32_t>(c[i]);
    }
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit)) {
        out.hasPhysical = true;
        out.physX = x;
        out.physY = y;
        out.physUnit = unit;
    }
    png_color_8p bits = nullptr;
    if (png_get_sBIT(png, info, &bits)) {
        out.hasSignificantBits = true;
        out.significant[0] = bits->red;
        out.significant[1] = bits->green;
        out.significant[2] = bits->blue;
        out.significant[3] = bits->gray;
        out.significant[4] = bits->alpha;
    }
    png_timep time = nullptr;
    if (png_get_tIME(png, info, &time)) {
        out.hasTime = true;
        out.year = time->year;
        out.month = time->month;
        out.day = time->day;
        out.hour = time->hour;
        out.minute = time->minute;
        out.second = time->second;
    }
    png_color_16p background = nullptr;
    if (png_get_bKGD(png, info, &background)) {
        out.hasBackground = true;
        out.background[0] = background->index;
        out.background[1] = background->red;
        out.background[2] = background->green;
        out.background[3] = background->blue;
        out.background[4] = background->gray;
    }
    png_bytep alpha = nullptr;
    int count = 0;
    png_color_16p colour = nullptr;
    if (png_get_tRNS(png, info, &alpha, &count, &colour)) {
        out.hasTransparency = true;
        // For palette images tRNS holds count per-entry alphas; for grey and true-colour images it
        // holds one colour, copied below.
        if (out.colourType == PNG_COLOR_TYPE_PALETTE && alpha)
            out.paletteAlpha.assign(alpha, alpha + count);
        if (colour) {
            out.transparent[0] = colour->red;
            out.transparent[1] = colour->green;
            out.transparent[2] = colour->blue;
            out.transparent[3] = colour->gray;
        }
    }
    png_colorp palette = nullptr;
    int entries = 0;
    // paletteEntries stays 0 when the file has no PLTE.
    if (png_get_PLTE(png, info, &palette, &entries)) out.paletteEntries = entries;
    return out;
}

// Walks the framing from offset 8: each chunk takes 12 bytes plus its length, in the order length,
// type, data and CRC. The CRC is stored as read and not checked, and chunk types are not
// validated.
std::vector<PngChunk> ReadPngChunks(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
        throw std::runtime_error("not a PNG signature");
    const auto be32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at] << 24 | bytes[at + 1] << 16 |
                                          bytes[at + 2] << 8 | bytes[at + 3]);
    };
    std::vector<PngChunk> chunks;
    std::size_t at = 8;
    while (at < bytes.size()) {
        // Both checks subtract from the remaining size rather than add to at, so a huge length
        // cannot overflow; a length of 0xFFFFFFFF with 20 bytes left fails as truncated data.
        if (bytes.size() - at < 12) throw std::runtime_error("truncated chunk header");
        const std::uint32_t length = be32(at);
        if (bytes.size() - at - 12 < length) throw std::runtime_error("truncated chunk data");
        PngChunk chunk;
        chunk.type.assign(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        chunk.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        chunk.crc = be32(at + 8 + length);
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return chunks;
}

#ifndef _WIN32
// Runs pngcheck quietly through the shell with stderr merged into the captured output; a pipe that
// cannot open gives false, and acceptance means pclose returns status 0.
bool PngcheckAccepts(const std::filesystem::path& path, std::string* report) {
    const std::string command = "pngcheck -q '" + path.string() + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return false;
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    if (report) *report = output;
    return status == 0;
}
#endif

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    // Reads every byte to end of file through istreambuf_iterator; binary mode keeps line endings
    // unconverted.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& utf8Path) {
    return ReadWholeFile(Utf8FilePath(utf8Path));
}

}  // namespace kelvo::test
