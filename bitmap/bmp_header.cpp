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

// The file header: the signature, where the pixels start and the size of the
// information header that follows.
struct TFileHeader {
    std::int64_t dataOffset = 0;
    std::int64_t headerSize = 0;
};

TFileHeader ReadFileHeader(TBoundedReader& in) {
    std::uint8_t file[kFileHeaderSize + 4];
    if (in.Size() < 2) Invalid();
    in.Read(0, file, 2);
    if (file[0] != 'B' || file[1] != 'M') Invalid();
    in.Read(0, file, sizeof file);
    const TFileHeader header{U32(file + 10), U32(file + 14)};
    if (!KnownHeaderSize(header.headerSize)) Invalid();
    return header;
}

// The fields every header version carries, as the file gives them.
struct TInfoFields {
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: top row first
    int planes = 0;
    int bitCount = 0;
    std::uint32_t compression = 0;
    std::int64_t imageSize = 0;
    std::int64_t colorsUsed = 0;
    int entrySize = 4;  // bytes of one colour-table entry
};

// The 12-byte core header: 16-bit sizes, no compression, 3-byte table entries.
TInfoFields CoreHeaderFields(const std::uint8_t* info) {
    TInfoFields f;
    f.width = U16(info + 4);
    f.height = U16(info + 6);
    f.planes = U16(info + 8);
    f.bitCount = U16(info + 10);
    f.entrySize = 3;
    return f;
}

// The 40-byte information header, the OS/2 header (cut after any of its
// fields, which then read as zero) and the first 40 bytes of every later one.
TInfoFields InfoHeaderFields(const std::uint8_t* info) {
    TInfoFields f;
    f.width = static_cast<std::int32_t>(U32(info + 4));
    f.height = static_cast<std::int32_t>(U32(info + 8));
    f.planes = U16(info + 12);
    f.bitCount = U16(info + 14);
    f.compression = U32(info + 16);
    f.imageSize = U32(info + 20);
    f.colorsUsed = U32(info + 32);
    return f;
}

bool SupportedBitCount(int bitCount) {
    switch (bitCount) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            return true;
        default:
            return false;
    }
}

// The picture's geometry and compression, checked.
void TakeFields(const TInfoFields& f, TBmpHeader& h) {
    h.width = static_cast<int>(f.width);
    h.bitCount = f.bitCount;
    h.declaredImageSize = f.imageSize;
    if (f.planes != 1 || !SupportedBitCount(f.bitCount)) Invalid();
    if (f.width <= 0 || f.height == 0) Invalid();
    h.bottomUp = f.height > 0;
    const std::int64_t rows = f.height < 0 ? -f.height : f.height;
    if (rows >= kPixelStoreLimit) Invalid();
    h.height = static_cast<int>(rows);
    if (!CompressionFits(f.compression, h.bitCount, h.bottomUp)) Invalid();
    h.compression = static_cast<TBmpCompression>(f.compression);
}

// The bit-field masks of the version 2 (52-byte) and version 3 (56-byte,
// with alpha) headers, which versions 4 and 5 keep at the same place; their
// colour space, gamma and profile fields are not used.
void MasksInsideHeader(const std::uint8_t* info, std::int64_t headerSize, TBmpHeader& h) {
    for (int i = 0; i < 3; ++i) h.masks[i] = U32(info + 40 + 4 * i);
    if (headerSize >= kAlphaMaskInsideFrom) h.masks[3] = U32(info + 52);
}

// The masks that follow a header too short to hold them; returns where the
// colour table starts after them.
std::int64_t MasksAfterHeader(TBoundedReader& in, std::int64_t at, TBmpHeader& h) {
    const int count = h.compression == TBmpCompression::AlphaBitFields ? 4 : 3;
    std::uint8_t masks[16];
    in.Read(at, masks, 4 * count);
    for (int i = 0; i < count; ++i) h.masks[i] = U32(masks + 4 * i);
    return at + 4 * count;
}

bool HasBitFields(const TBmpHeader& h) {
    return h.compression == TBmpCompression::BitFields ||
           h.compression == TBmpCompression::AlphaBitFields;
}

// Reads the colour table that starts at `tableStart` into `h.palette`;
// returns where it ends.
std::int64_t ReadColourTable(TBoundedReader& in, const TFileHeader& file, const TInfoFields& f,
                             std::int64_t tableStart, TBmpHeader& h) {
    const int entrySize = f.entrySize;
    std::int64_t entries =
        f.colorsUsed != 0 ? f.colorsUsed : (h.bitCount <= 8 ? 1 << h.bitCount : 0);
    std::int64_t tableEnd = tableStart + entries * entrySize;
    // A header without a colours-used field cannot declare a short table; the
    // pixel-data offset is then what ends it.
    if (file.headerSize < kColorsUsedEnd && file.dataOffset > tableStart &&
        file.dataOffset < tableEnd) {
        entries = (file.dataOffset - tableStart) / entrySize;
        tableEnd = tableStart + entries * entrySize;
    }
    if (tableEnd > in.Size()) Invalid();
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
    return tableEnd;
}

// Writers may leave a gap before the pixels; an offset that points back into
// the headers cannot be right and is not followed. One at or past the end
// says the file holds no pixel data, and the rows stay zero.
std::int64_t PixelStart(std::int64_t dataOffset, std::int64_t tableEnd, std::int64_t size) {
    if (dataOffset >= size) return size;
    return dataOffset >= tableEnd ? dataOffset : tableEnd;
}

}  // namespace

TBmpHeader ReadBmpHeader(TStream& stream, std::int64_t size) {
    TBoundedReader in(stream, size);
    const TFileHeader file = ReadFileHeader(in);
    std::array<std::uint8_t, kLargestHeaderSize> info{};  // fields a short header lacks read as 0
    in.Read(kFileHeaderSize, info.data(), file.headerSize);
    const TInfoFields fields = file.headerSize == kCoreHeaderSize ? CoreHeaderFields(info.data())
                                                                  : InfoHeaderFields(info.data());
    TBmpHeader h;
    TakeFields(fields, h);
    std::int64_t tableStart = kFileHeaderSize + file.headerSize;
    if (HasBitFields(h)) {
        if (file.headerSize >= kMasksInsideFrom)
            MasksInsideHeader(info.data(), file.headerSize, h);
        else
            tableStart = MasksAfterHeader(in, tableStart, h);
    }
    const std::int64_t tableEnd = ReadColourTable(in, file, fields, tableStart, h);
    h.pixelStart = PixelStart(file.dataOffset, tableEnd, size);
    return h;
}

}  // namespace kelvo
