#include "bitmap/bmp_header.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/exceptions.h"

namespace kelvo {
namespace {

constexpr std::int64_t kFileHeaderSize = 14;
constexpr std::int64_t kCoreHeaderSize = 12;
constexpr std::int64_t kLargestHeaderSize = 124;
// Bytes into the information header where the fields end that a header must
// hold to carry them; shorter OS/2 headers leave the rest zero.
constexpr std::int64_t kColorsUsedEnd = 36;
constexpr std::int64_t kMasksInsideFrom = 52;
constexpr std::int64_t kAlphaMaskInsideFrom = 56;

[[noreturn]] void Invalid() {
    throw EInvalidGraphic(std::string(msg::InvalidBitmap));
}

std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The sizes of the header versions in use: the core header, the OS/2 header cut
// after any of its 32-bit fields, the full OS/2 header, and Windows' versions.
bool KnownHeaderSize(std::int64_t size) {
    if (size == kCoreHeaderSize) return true;
    if (size >= 16 && size <= 40) return size % 4 == 0;
    return size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

bool CompressionFits(std::uint32_t compression, int bitCount, bool bottomUp) {
    switch (static_cast<TBmpCompression>(compression)) {
        case TBmpCompression::None:
            return true;
        case TBmpCompression::Rle8:
            return bitCount == 8 && bottomUp;
        case TBmpCompression::Rle4:
            return bitCount == 4 && bottomUp;
        case TBmpCompression::BitFields:
        case TBmpCompression::AlphaBitFields:
            return bitCount == 16 || bitCount == 32;
    }
    return false;
}

// Reads `count` bytes at `offset` of a file of `size` bytes that starts at `base`.
class TBoundedReader {
public:
    TBoundedReader(TStream& stream, std::int64_t size)
        : stream_(stream), base_(stream.Position()), size_(size) {}

    void Read(std::int64_t offset, void* buffer, std::int64_t count) {
        if (offset < 0 || count < 0 || offset > size_ || count > size_ - offset) Invalid();
        stream_.SetPosition(base_ + offset);
        stream_.ReadBuffer(buffer, static_cast<std::size_t>(count));
    }
    std::int64_t Size() const { return size_; }

private:
    TStream& stream_;
    std::int64_t base_;
    std::int64_t size_;
};

}  // namespace

TBmpHeader ReadBmpHeader(TStream& stream, std::int64_t size) {
    TBoundedReader in(stream, size);
    std::uint8_t file[kFileHeaderSize + 4];
    if (size < 2) Invalid();
    in.Read(0, file, 2);
    if (file[0] != 'B' || file[1] != 'M') Invalid();
    in.Read(0, file, sizeof file);
    const std::int64_t dataOffset = U32(file + 10);
    const std::int64_t headerSize = U32(file + 14);
    if (!KnownHeaderSize(headerSize)) Invalid();

    std::array<std::uint8_t, kLargestHeaderSize> info{};  // fields a short header lacks read as 0
    in.Read(kFileHeaderSize, info.data(), headerSize);

    TBmpHeader h;
    std::int64_t height = 0;
    int planes = 0;
    std::uint32_t compression = 0;
    std::int64_t colorsUsed = 0;
    int entrySize = 4;
    if (headerSize == kCoreHeaderSize) {
        h.width = U16(&info[4]);
        height = U16(&info[6]);
        planes = U16(&info[8]);
        h.bitCount = U16(&info[10]);
        entrySize = 3;
    } else {
        h.width = static_cast<std::int32_t>(U32(&info[4]));
        height = static_cast<std::int32_t>(U32(&info[8]));
        planes = U16(&info[12]);
        h.bitCount = U16(&info[14]);
        compression = U32(&info[16]);
        h.declaredImageSize = U32(&info[20]);
        colorsUsed = U32(&info[32]);
    }
    if (planes != 1) Invalid();
    switch (h.bitCount) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            Invalid();
    }
    if (h.width <= 0 || height == 0) Invalid();
    h.bottomUp = height > 0;
    const std::int64_t rows = height < 0 ? -height : height;
    if (rows >= kPixelStoreLimit) Invalid();
    h.height = static_cast<int>(rows);
    if (!CompressionFits(compression, h.bitCount, h.bottomUp)) Invalid();
    h.compression = static_cast<TBmpCompression>(compression);

    std::int64_t tableStart = kFileHeaderSize + headerSize;
    const bool alphaFields = h.compression == TBmpCompression::AlphaBitFields;
    if (h.compression == TBmpCompression::BitFields || alphaFields) {
        if (headerSize >= kMasksInsideFrom) {
            for (int i = 0; i < 3; ++i) h.masks[i] = U32(&info[40 + 4 * i]);
            if (headerSize >= kAlphaMaskInsideFrom) h.masks[3] = U32(&info[52]);
        } else {
            // The masks follow a header too short to hold them.
            const int count = alphaFields ? 4 : 3;
            std::uint8_t masks[16];
            in.Read(tableStart, masks, 4 * count);
            for (int i = 0; i < count; ++i) h.masks[i] = U32(masks + 4 * i);
            tableStart += 4 * count;
        }
    }

    std::int64_t entries = colorsUsed != 0 ? colorsUsed : (h.bitCount <= 8 ? 1 << h.bitCount : 0);
    std::int64_t tableEnd = tableStart + entries * entrySize;
    // A header without a colours-used field cannot declare a short table; the
    // pixel-data offset is then what ends it.
    if (headerSize < kColorsUsedEnd && dataOffset > tableStart && dataOffset < tableEnd) {
        entries = (dataOffset - tableStart) / entrySize;
        tableEnd = tableStart + entries * entrySize;
    }
    if (tableEnd > size) Invalid();
    // Entries past what the pixels can address are skipped.
    const std::int64_t used = std::min<std::int64_t>(
        entries, h.bitCount <= 8 ? std::int64_t{1} << h.bitCount : kMaxPaletteEntries);
    if (used > 0) {
        std::vector<std::uint8_t> table(static_cast<std::size_t>(used * entrySize));
        in.Read(tableStart, table.data(), used * entrySize);
        h.palette.palPalEntry.resize(static_cast<std::size_t>(used));
        for (std::int64_t i = 0; i < used; ++i) {
            const std::uint8_t* e = &table[static_cast<std::size_t>(i * entrySize)];
            h.palette.palPalEntry[static_cast<std::size_t>(i)] = {e[2], e[1], e[0], 0};
        }
    }

    // Writers may leave a gap before the pixels; an offset that points back
    // into the headers cannot be right and is not followed. One at or past the
    // end says the file holds no pixel data, and the rows stay zero.
    if (dataOffset >= size)
        h.pixelStart = size;
    else
        h.pixelStart = dataOffset >= tableEnd ? dataOffset : tableEnd;
    return h;
}

}  // namespace kelvo
