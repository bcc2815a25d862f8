#include "png/engines/deflate_piece.h"

#include <zlib.h>

#include <cstring>
#include <new>

namespace kelvo {

namespace {

// Frees a raw inflate state on every way out.
struct TInflateOwner {
    z_stream z{};
    bool open = false;
    ~TInflateOwner() {
        if (open) inflateEnd(&z);
    }
};

}  // namespace

std::size_t CloseDeflatePiece(std::uint8_t* data, std::size_t size, std::size_t inflatedSize,
                              std::vector<std::uint8_t>& scratch) {
    // zlib's inflate stops at every block boundary under Z_BLOCK and tells how
    // many bits of the last byte it has not used: the only sound way to find
    // where a Huffman-coded block ends is to decode it.
    // The inflated bytes themselves are not needed: they go round a small
    // buffer, and inflate keeps the window it refers back into.
    constexpr std::size_t kScratchBytes = 64 * 1024;
    try {
        scratch.resize(kScratchBytes);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    TInflateOwner owner;
    z_stream& z = owner.z;
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return 0;
    owner.open = true;
    z.next_in = data;
    z.avail_in = static_cast<uInt>(size);
    std::uint64_t lastHeader = 0, end = 0;
    for (;;) {
        if (z.avail_out == 0) {
            z.next_out = scratch.data();
            z.avail_out = static_cast<uInt>(scratch.size());
        }
        const uInt before = z.avail_in;
        const uInt roomBefore = z.avail_out;
        const int status = inflate(&z, Z_BLOCK);
        if (status != Z_OK && status != Z_BUF_ERROR) return 0;
        const int type = z.data_type;
        if (type & 128) {
            const std::uint64_t bit = std::uint64_t{size - z.avail_in} * 8 - (type & 63);
            if (type & 64) {
                end = bit;
                break;
            }
            lastHeader = bit;
        }
        if (status == Z_BUF_ERROR && z.avail_in == before && z.avail_out == roomBefore)
            return 0;  // a piece cut short
        if (z.total_out > inflatedSize) return 0;
    }
    if (z.total_out != inflatedSize) return 0;

    data[lastHeader / 8] &= static_cast<std::uint8_t>(~(1u << (lastHeader % 8)));
    std::size_t length = static_cast<std::size_t>((end + 7) / 8);
    if (end % 8 != 0) data[length - 1] &= static_cast<std::uint8_t>((1u << (end % 8)) - 1);
    // The stored block's three header bits (not last, type 00) are zeros: they
    // fit in the padding of the last byte, or take one more.
    if (end % 8 == 0 || end % 8 > 5) data[length++] = 0;
    const std::uint8_t storedLength[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(data + length, storedLength, 4);
    return length + 4;
}

}  // namespace kelvo
