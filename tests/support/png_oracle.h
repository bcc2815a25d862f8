// libpng as an independent oracle: decodes a PNG file to 8-bit RGBA, and reads
// its chunks and header values. Free of GoogleTest, so that fuzz targets and
// plain programs use it too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tests/support/rgba.h"

namespace kelvo::test {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width × height × 4, top row first
    const std::uint8_t* Pixel(int x, int y) const {
        return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
    Rgba At(int x, int y) const {
        const std::uint8_t* p = Pixel(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
};

// Throws std::runtime_error with libpng's message when decoding fails.
RgbaImage DecodePng(std::span<const std::uint8_t> bytes);
RgbaImage DecodePngFile(const std::filesystem::path& path);
RgbaImage DecodePngFile(const std::string& utf8Path);

// The file's own samples, with no gamma or colour handling: palettes looked up,
// grey widened to 8 bits and copied to red, green and blue, 16-bit samples cut
// to their high byte, alpha from an alpha channel only (tRNS is left aside,
// 255 without a channel), interlaced files put together.
struct SampleOptions {
    bool paletteTransparency = false;  // a palette image's tRNS entries become its alpha
    bool ignoreCrc = false;            // chunk CRCs are not checked
    // The file must be valid, not only decodable: libpng's warnings (a chunk
    // value it drops, such as a bKGD index past PLTE) fail as its errors do,
    // and so does a pixel whose palette index lies past PLTE, which libpng
    // itself shows as black.
    bool strict = false;
};
RgbaImage DecodePngSamples(std::span<const std::uint8_t> bytes, SampleOptions options = {});

// What libpng reads from the chunks before the image data. Values are as
// stored (gamma and chromaticities × 100000); `has*` says whether the chunk
// was there.
struct PngInfo {
    int width = 0, height = 0, bitDepth = 0, colourType = 0, interlace = 0;
    bool hasGamma = false;
    std::uint32_t gamma = 0;
    bool hasChromaticities = false;
    std::uint32_t chromaticities[8] = {};  // white x, y, red x, y, green x, y, blue x, y
    bool hasPhysical = false;
    std::uint32_t physX = 0, physY = 0;
    int physUnit = 0;
    bool hasSignificantBits = false;
    std::uint8_t significant[5] = {};  // red, green, blue, grey, alpha
    bool hasTime = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool hasBackground = false;
    std::uint16_t background[5] = {};  // index, red, green, blue, grey
    bool hasTransparency = false;
    std::vector<std::uint8_t> paletteAlpha;  // palette images
    std::uint16_t transparent[4] = {};       // red, green, blue, grey
    int paletteEntries = 0;
};
PngInfo ReadPngInfo(std::span<const std::uint8_t> bytes, bool ignoreCrc = false);

struct PngChunk {
    std::string type;
    std::vector<std::uint8_t> data;
    std::uint32_t crc = 0;
};

// The chunks after the signature, in file order, without any checks beyond
// the framing. Throws std::runtime_error for a bad signature or framing.
std::vector<PngChunk> ReadPngChunks(std::span<const std::uint8_t> bytes);

// True when pngcheck accepts the file; `report` receives its output. pngcheck
// is a Linux program, which the Windows tests cannot start.
#ifndef _WIN32
bool PngcheckAccepts(const std::filesystem::path& path, std::string* report = nullptr);
#endif

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path);
std::vector<std::uint8_t> ReadWholeFile(const std::string& utf8Path);

}  // namespace kelvo::test
