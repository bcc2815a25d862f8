// PNG files put together chunk by chunk for the reader's tests, and a reader
// run over them from a memory stream.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "bitmap/bitmap.h"
#include "png/png_read_stream.h"

namespace kelvo::test {

using Bytes = std::vector<std::uint8_t>;

Bytes Be16(std::uint32_t value);
Bytes Be32(std::uint32_t value);
Bytes operator+(Bytes a, const Bytes& b);
Bytes Text(std::string_view text);

// The zlib stream of `raw` at the highest level.
Bytes Zlib(const Bytes& raw);

class PngFile {
public:
    // Starts with the PNG signature unless `signature` is false.
    explicit PngFile(bool signature = true);
    // A chunk with its length and correct CRC.
    PngFile& Chunk(std::string_view type, const Bytes& data = {});
    // A chunk whose CRC is wrong.
    PngFile& BadCrcChunk(std::string_view type, const Bytes& data);
    PngFile& Header(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                    std::uint8_t colourType, std::uint8_t interlace = 0,
                    std::uint8_t compression = 0, std::uint8_t filter = 0);
    // One IDAT holding the zlib stream of `rows` (filter-type bytes included).
    PngFile& Image(const Bytes& rows);
    PngFile& End() { return Chunk("IEND"); }
    PngFile& Raw(const Bytes& bytes);
    const Bytes& Data() const { return bytes_; }

private:
    Bytes bytes_;
};

// A reader's run over `file`: its results, the picture and the mask.
struct Decoded {
    TRODOVOReadStream reader;
    TBitmap picture;
    TBitmap mask;
    TPNGTime time{};
    TPNGChromaticities chromaticities{};
    TPNGGIFControl gif{};
};

// Decodes `file` into `out` (mask, time, chromaticities and GIF record
// attached unless `bare`); exceptions go to the caller.
void Decode(const Bytes& file, Decoded& out, bool bare = false);

}  // namespace kelvo::test
