// Bitmap files written byte by byte for the program's tests, independent of
// the project's own BMP code, with the colours a decoder must see in them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo::test {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

// A picture of varied colours (and alphas when `withAlpha`), top row first.
struct TestPicture {
    int width = 0;
    int height = 0;
    std::vector<Rgba8> pixels;
    Rgba8 At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

TestPicture MakeTestPicture(int width, int height, std::uint32_t seed, bool withAlpha);

// A 24-bit file with a 40-byte header, or, with alpha, a 32-bit bit-field file
// with a 124-byte header declaring the alpha mask 0xFF000000.
void WriteBmpFile(const std::string& path, const TestPicture& picture, bool withAlpha);

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace kelvo::test
