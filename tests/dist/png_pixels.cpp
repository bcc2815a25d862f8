// Prints a PNG file's pixels as libpng decodes them, for the packaging tests'
// scripts: "width height", then one RRGGBBAA line per pixel, top row first.
#include <cstdio>
#include <exception>

#include "tests/support/png_oracle.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: png_pixels FILE.png\n");
        return 2;
    }
    try {
        const kelvo::test::RgbaImage image = kelvo::test::DecodePngFile(std::string(argv[1]));
        std::printf("%d %d\n", image.width, image.height);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const std::uint8_t* p = image.Pixel(x, y);
                std::printf("%02x%02x%02x%02x\n", p[0], p[1], p[2], p[3]);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "png_pixels: %s\n", e.what());
        return 1;
    }
    return 0;
}
