/*
 * Walks a PNG file's bytes chunk by chunk after the eight-byte signature. Each chunk's length is
 * checked against the bytes left, then its CRC, then the order of IHDR, PLTE, IDAT and IEND is
 * kept with four flags. The first fault throws through Fail, and only an IEND that ends the buffer
 * exactly returns.
 */
#include "cli/png_container_check.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "cli/picture_compare.h"

namespace kelvo {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

[[noreturn]] void Fail(const std::string& what) {
    throw EVerifyError(FormatText(msg::VerifyContainer, {what}));
}

// Big-endian, as PNG stores lengths and CRCs: bytes 00 00 01 0D give 269.
std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

void CheckPngContainer(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof kSignature || !std::equal(kSignature, kSignature + 8, data))
        Fail("signature");
    std::size_t at = sizeof kSignature;
    bool headerSeen = false, paletteSeen = false, imageSeen = false, imageEnded = false;
    std::string previous;
    for (;;) {
        // A chunk needs at least 12 bytes (four each for length, type and CRC); `at` never passes
        // `size`, so the subtraction cannot wrap.
        if (size - at < 12) Fail("cut after " + (previous.empty() ? "signature" : previous));
        const std::uint32_t length = Be32(data + at);
        if (length > 0x7FFFFFFFu || length > size - at - 12) Fail("cut in a chunk");
        const std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
        const std::uint8_t* typeAndData = data + at + 4;
        const auto crc = static_cast<std::uint32_t>(
            crc32(crc32(0, nullptr, 0), typeAndData, static_cast<uInt>(length + 4)));
        if (crc != Be32(typeAndData + 4 + length)) Fail(type + " CRC");
        at += 12 + std::size_t{length};

        if (!headerSeen && type != "IHDR") Fail(type + " before IHDR");
        if (type == "IHDR") {
            if (headerSeen) Fail("second IHDR");
            headerSeen = true;
        } else if (type == "PLTE") {
            if (paletteSeen || imageSeen) Fail(imageSeen ? "PLTE after IDAT" : "second PLTE");
            paletteSeen = true;
        } else if (type == "IDAT") {
            if (imageEnded) Fail("IDAT apart from the others");
            imageSeen = true;
        } else if (type == "IEND") {
            if (!imageSeen) Fail("IEND before IDAT");
            if (at != size) Fail("data after IEND");
            return;
        }
        // Any chunk after an IDAT closes the run of IDATs, so a later IDAT fails as set apart.
        if (imageSeen && type != "IDAT") imageEnded = true;
        previous = type;
    }
}

}  // namespace kelvo
