/*
 * SaveBmp builds the 14-byte file header, the 40-byte information header, the optional colour
 * masks and the colour table in a LittleEndianWriter buffer, and writes that buffer in one call.
 * It then writes the picture's rows from last to first, each a full stride long. ColourTable
 * supplies the table: nothing above 8 bits, the picture's palette when it has entries, and
 * otherwise a grey ramp of 2^bits entries.
 */
#include "bitmap/bmp_writer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelvo {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBitFields = 3;

class LittleEndianWriter {
public:
    // Low byte first; U32 likewise writes its low half first.
    void U16(std::uint32_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v));
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Byte(std::uint8_t v) { bytes_.push_back(v); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

std::vector<TPaletteEntry> ColourTable(const TBitmap& picture, int bits) {
    if (bits > 8) return {};
    if (const HPALETTE palette = picture.Palette(); palette && !palette->palPalEntry.empty())
        return palette->palPalEntry;
    const int count = 1 << bits;
    std::vector<TPaletteEntry> ramp(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The ramp spreads 0 to 255 evenly. Example: 4 bits gives 16 entries of i × 17 (0, 17, …,
        // 255), and 1 bit gives 0 and 255.
        const auto v = static_cast<std::uint8_t>(i * 255 / (count - 1));
        ramp[static_cast<std::size_t>(i)] = {v, v, v, 0};
    }
    return ramp;
}

}  // namespace

void SaveBmp(const TBitmap& picture, TStream& stream) {
    if (picture.Empty()) return;
    const TPixelFormat format = picture.PixelFormat();
    const int bits = BitsPerStoredPixel(format);
    const bool masks =
        format == pf16bit;  // 5-6-5 needs bit fields; 5-5-5 is the plain 16-bit layout
    const std::vector<TPaletteEntry> table = ColourTable(picture, bits);

    // Each table entry takes 4 bytes, and bit fields add three 32-bit masks. Example: 8 bits with
    // 256 entries gives 1024, so the pixels start at 14 + 40 + 1024 = 1078.
    const std::uint32_t tableBytes =
        static_cast<std::uint32_t>(table.size()) * 4 + (masks ? 12 : 0);
    const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize + tableBytes;
    // Rows are written at the picture's own stride, so the image size is stride × height.
    const auto imageBytes =
        static_cast<std::uint32_t>(picture.Stride()) * static_cast<std::uint32_t>(picture.Height());

    LittleEndianWriter header;
    header.U16(0x4D42);  // "BM"
    header.U32(offset + imageBytes);
    header.U32(0);
    header.U32(offset);
    header.U32(kInfoHeaderSize);
    header.U32(static_cast<std::uint32_t>(picture.Width()));
    header.U32(static_cast<std::uint32_t>(picture.Height()));  // positive: bottom row first
    header.U16(1);
    header.U16(static_cast<std::uint32_t>(bits));
    // The compression field: bit fields for 5-6-5, 0 (uncompressed) otherwise.
    header.U32(masks ? kBitFields : 0);
    header.U32(imageBytes);
    header.U32(0);
    header.U32(0);
    // The number of colours used equals the table's length, which is 0 when there is no table.
    header.U32(static_cast<std::uint32_t>(table.size()));
    header.U32(0);
    if (masks) {
        // Red takes the top 5 bits, green the middle 6 and blue the low 5.
        header.U32(0xF800);
        header.U32(0x07E0);
        header.U32(0x001F);
    }
    for (const TPaletteEntry& entry : table) {
        header.Byte(entry.peBlue);
        header.Byte(entry.peGreen);
        header.Byte(entry.peRed);
        header.Byte(0);
    }
    stream.WriteBuffer(header.Bytes().data(), header.Bytes().size());
    // Last row first, to match the positive height written above.
    for (int y = picture.Height() - 1; y >= 0; --y)
        stream.WriteBuffer(picture.ScanLine(y), static_cast<std::size_t>(picture.Stride()));
}

}  // namespace kelvo
