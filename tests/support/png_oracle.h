// libpng as an independent oracle: decodes a PNG file to 8-bit RGBA.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace kelvo::test {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width × height × 4, top row first
    const std::uint8_t* Pixel(int x, int y) const {
        return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
};

// Throws std::runtime_error with libpng's message when decoding fails.
RgbaImage DecodePng(std::span<const std::uint8_t> bytes);
RgbaImage DecodePngFile(const std::filesystem::path& path);

// The file's own samples, with no gamma or colour handling: palettes looked up,
// grey widened to 8 bits and copied to red, green and blue, 16-bit samples cut
// to their high byte, alpha from an alpha channel only (tRNS is left aside,
// 255 without a channel), interlaced files put together.
RgbaImage DecodePngSamples(std::span<const std::uint8_t> bytes);

struct PngChunk {
    std::string type;
    std::vector<std::uint8_t> data;
    std::uint32_t crc = 0;
};

// The chunks after the signature, in file order, without any checks beyond
// the framing. Throws std::runtime_error for a bad signature or framing.
std::vector<PngChunk> ReadPngChunks(std::span<const std::uint8_t> bytes);

// True when pngcheck accepts the file; `report` receives its output.
bool PngcheckAccepts(const std::filesystem::path& path, std::string* report = nullptr);

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path);

}  // namespace kelvo::test
