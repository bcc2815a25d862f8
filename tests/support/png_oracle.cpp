#include "tests/support/png_oracle.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kelvo::test {

RgbaImage DecodePng(std::span<const std::uint8_t> bytes) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw std::runtime_error(image.message);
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

namespace {

struct ReadSource {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

void ReadFromSpan(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->at < count) png_error(png, "read past the end");
    std::memcpy(out, source->bytes.data() + source->at, count);
    source->at += count;
}

[[noreturn]] void ThrowPngError(png_structp, png_const_charp message) {
    throw std::runtime_error(message);
}

void IgnoreWarning(png_structp, png_const_charp) {}

}  // namespace

RgbaImage DecodePngSamples(std::span<const std::uint8_t> bytes) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ThrowPngError, IgnoreWarning);
    if (!png) throw std::runtime_error("png_create_read_struct failed");
    png_infop info = png_create_info_struct(png);
    struct Cleanup {
        png_structp& png;
        png_infop& info;
        ~Cleanup() { png_destroy_read_struct(&png, &info, nullptr); }
    } cleanup{png, info};
    ReadSource source{bytes};
    png_set_read_fn(png, &source, ReadFromSpan);
    png_set_user_limits(png, 1 << 20, 1 << 20);
    png_read_info(png, info);
    const int colourType = png_get_color_type(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (!(colourType & PNG_COLOR_MASK_ALPHA)) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    RgbaImage out;
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(out.width) * 4)
        throw std::runtime_error("unexpected row size after transformations");
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    std::vector<png_bytep> rows(static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y)
        rows[static_cast<std::size_t>(y)] = out.rgba.data() + static_cast<std::size_t>(y) * out.width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return out;
}

std::vector<PngChunk> ReadPngChunks(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
        throw std::runtime_error("not a PNG signature");
    const auto be32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
                                          bytes[at + 3]);
    };
    std::vector<PngChunk> chunks;
    std::size_t at = 8;
    while (at < bytes.size()) {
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

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kelvo::test
