/*
 * Builds PNG byte streams in memory for the reader's tests and runs the reader over them. The
 * big-endian and concatenation helpers feed PngFile, whose Chunk frames each chunk as length,
 * type, data and a CRC-32 over type and data. Header, Image and End are Chunk with fixed types,
 * and Raw appends bytes without framing so that malformed layouts can be made. Decode copies the
 * finished bytes into a memory stream, rewinds it and reads them into a Decoded.
 */
#include "tests/png/png_file_builder.h"

#include <zlib.h>

#include <stdexcept>

#include "platform/memory_stream.h"

namespace kelvo::test {

// Writes only the low 16 bits, high byte first: 0x1234 gives 12 34.
Bytes Be16(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Writes two halves, high first: 0x12345678 gives 12 34 56 78.
Bytes Be32(std::uint32_t value) {
    return Be16(value >> 16) + Be16(value & 0xFFFF);
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Text(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes Zlib(const Bytes& raw) {
    // compressBound gives the largest size the stream can need. compress2 then writes the real
    // length back into `size`, and the buffer is trimmed to it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

PngFile::PngFile(bool signature) {
    // The standard eight-byte PNG signature. Without it the builder starts empty, so other bytes
    // can go in front.
    if (signature) bytes_ = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
}

PngFile& PngFile::Chunk(std::string_view type, const Bytes& data) {
    const Bytes typed = Text(type) + data;
    // The CRC covers the type and the data but not the length, as the PNG format lays out.
    const auto crc =
        static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size())));
    bytes_ = bytes_ + Be32(static_cast<std::uint32_t>(data.size())) + typed + Be32(crc);
    return *this;
}

PngFile& PngFile::BadCrcChunk(std::string_view type, const Bytes& data) {
    bytes_ = bytes_ + Be32(static_cast<std::uint32_t>(data.size())) + Text(type) + data +
             Be32(0xDEADBEEF);
    return *this;
}

PngFile& PngFile::Header(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                         std::uint8_t colourType, std::uint8_t interlace, std::uint8_t compression,
                         std::uint8_t filter) {
    // Fields go out in IHDR order with interlace last, although the parameter list takes interlace
    // before compression and filter.
    return Chunk("IHDR", Be32(width) + Be32(height) +
                             Bytes{depth, colourType, compression, filter, interlace});
}

PngFile& PngFile::Image(const Bytes& rows) {
    return Chunk("IDAT", Zlib(rows));
}

PngFile& PngFile::Raw(const Bytes& bytes) {
    bytes_ = bytes_ + bytes;
    return *this;
}

void Decode(const Bytes& file, Decoded& out, bool bare) {
    // The optional results point into `out` itself, so they live as long as the reader that writes
    // them.
    if (!bare) {
        out.reader.AlphaBitmap = &out.mask;
        out.reader.ModifiedTime = &out.time;
        out.reader.Chromaticities = &out.chromaticities;
        out.reader.GIFControl = &out.gif;
    }
    TMemoryStream stream;
    stream.WriteBuffer(file.data(), file.size());
    // Writing leaves the position at the end; rewinding makes the reader start at the file's first
    // byte.
    stream.SetPosition(0);
    out.reader.ReadFromStream(out.picture, stream, 0);
}

}  // namespace kelvo::test
