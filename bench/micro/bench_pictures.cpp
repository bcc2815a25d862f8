/*
 * Builds the pictures the codec benchmarks share and extracts compressed data from PNG bytes.
 * BenchPictures tries each name as a .bmp file in the KELVO_BENCH_PICTURES directory, skips files
 * that are absent, and falls back to SynthesizedPhoto when nothing loads. ImageDataOf walks a PNG
 * chunk by chunk and joins the IDAT payloads.
 */
#include "bench/micro/bench_pictures.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace kelvo::bench {

std::unique_ptr<TBitmap> SynthesizedPhoto(int width, int height) {
    auto picture = std::make_unique<TBitmap>();
    picture->NewImage(width, height, pf24bit, true);
    std::uint32_t seed = 99;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture->ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const double fx = x / 700.0, fy = y / 500.0;
            const double shade[3] = {128 + 100 * std::sin(fx * 5 + fy * 2),
                                     128 + 90 * std::cos(fx * 3 - fy * 4),
                                     100 + 80 * std::sin(fx * fy * 9)};
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                // seed >> 29 keeps the top three bits, 0 to 7, so the noise runs from -4 to 3. At
                // x = y = 0 the first shade is 128, so the sample lands in 124 to 131.
                const int v = static_cast<int>(shade[c]) + static_cast<int>(seed >> 29) - 4;
                row[3 * x + c] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    }
    return picture;
}

std::vector<NamedPicture> BenchPictures(std::initializer_list<const char*> names) {
    std::vector<NamedPicture> found;
    if (const char* dir = std::getenv("KELVO_BENCH_PICTURES")) {
        for (const char* name : names) {
            const auto path = std::filesystem::path(dir) / (std::string(name) + ".bmp");
            if (!std::filesystem::exists(path)) continue;
            auto picture = std::make_unique<TBitmap>();
            picture->LoadFromFile(path.string());
            found.emplace_back(name, std::move(picture));
        }
    }
    if (found.empty()) found.emplace_back("synthesized", SynthesizedPhoto(1920, 1080));
    return found;
}

Bytes ImageDataOf(const Bytes& png) {
    Bytes stream;
    // Starts past the 8-byte PNG signature. Each chunk is a 4-byte big-endian length, a 4-byte
    // type, the data and a 4-byte CRC: 12 bytes besides the data. For example, a 100-byte chunk at
    // offset 33 moves the walk to 145.
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length =
            png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        // The loop condition keeps at + 12 within the size, so this subtraction cannot wrap. A
        // length running past the end stops the walk and keeps what was already joined.
        if (png.size() - at - 12 < length) break;
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
            stream.insert(stream.end(), &png[at + 8], &png[at + 8] + length);
        at += 12 + length;
    }
    return stream;
}

}  // namespace kelvo::bench
