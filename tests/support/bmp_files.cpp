/*
 * Writes BMP files by setting each header field at its byte offset in a zero-filled buffer, then
 * the pixels bottom row first, then the whole buffer to disk. Fields left at zero keep the
 * format's default, such as no compression in the 24-bit file.
 */
#include "tests/support/bmp_files.h"

#include <fstream>
#include <stdexcept>

#include "tests/support/utf8_file_path.h"

namespace kelvo::test {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    // Little-endian, low half first: 0x11223344 is stored as the bytes 44 33 22 11.
    Put16(out, at + 2, v >> 16);
}

}  // namespace

void WriteBmpFile(const std::string& path, const TestPicture& picture, bool withAlpha) {
    const std::uint32_t headerSize = withAlpha ? 124 : 40;
    const std::uint32_t bytesPerPixel = withAlpha ? 4 : 3;
    // Rows are padded to a multiple of four bytes: a 5-pixel row at 3 bytes per pixel needs 15
    // bytes and takes 16.
    const std::uint32_t stride =
        (static_cast<std::uint32_t>(picture.width) * bytesPerPixel + 3) / 4 * 4;
    const std::uint32_t pixelStart = 14 + headerSize;
    std::vector<std::uint8_t> out(pixelStart + stride * static_cast<std::uint32_t>(picture.height));
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<std::uint32_t>(out.size()));
    Put32(out, 10, pixelStart);
    Put32(out, 14, headerSize);
    Put32(out, 18, static_cast<std::uint32_t>(picture.width));
    Put32(out, 22, static_cast<std::uint32_t>(picture.height));  // bottom row first
    Put16(out, 26, 1);
    Put16(out, 28, bytesPerPixel * 8);
    // Compression 3 declares bit fields; the red, green, blue and alpha masks that follow the
    // 40-byte header fields match the B, G, R, A byte order written below.
    if (withAlpha) {
        Put32(out, 30, 3);  // bit fields
        Put32(out, 54, 0x00FF0000);
        Put32(out, 58, 0x0000FF00);
        Put32(out, 62, 0x000000FF);
        Put32(out, 66, 0xFF000000);
    }
    for (int y = 0; y < picture.height; ++y) {
        // Picture row y goes to file row height-1-y, because a positive height in the header means
        // the rows are stored bottom-up.
        std::size_t at = pixelStart + static_cast<std::size_t>(picture.height - 1 - y) * stride;
        for (int x = 0; x < picture.width; ++x) {
            const Rgba c = picture.At(x, y);
            out[at++] = c.b;
            out[at++] = c.g;
            out[at++] = c.r;
            if (withAlpha) out[at++] = c.a;
        }
    }
    WriteBytes(path, out);
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(Utf8FilePath(path), std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // The stream is checked only after the write, which covers both a file that failed to open and
    // a failed write.
    if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace kelvo::test
