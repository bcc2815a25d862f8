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

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path);

}  // namespace kelvo::test
