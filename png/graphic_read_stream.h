// TZPKCustomGraphicReadStream: the base of format readers that decode an image
// into a bitmap. It holds what the format reader learns about the image and
// prepares the bitmap from it; ReadFromStream is the one entry point of a decode.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "png/custom_read_stream.h"

namespace kelvo {

class TBitmap;

class TZPKCustomGraphicReadStream : public TZPKCustomReadStream {
public:
    TZPKCustomGraphicReadStream();

    // Decodes from the stream's position (`size` as in StartRead) into `bitmap`.
    // The bitmap announces no changes meanwhile; buffers are released and the
    // stream is left just after the consumed bytes on every way out.
    void ReadFromStream(TBitmap& bitmap, TStream& stream, std::int32_t size);

    // What the format reader learns; Comment, PaletteCount and the physical
    // size start empty at every ReadFromStream.
    std::string Comment;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t BitCount = 0;  // 1, 4, 8, 15, 16, 24 or 32
    std::int32_t SourceBitDepth = 0;
    std::int32_t PaletteCount = 0;  // entries of the palette buffer that form the palette
    std::uint32_t PhysUnit = 0;
    std::uint32_t PhysX = 0;
    std::uint32_t PhysY = 0;

protected:
    bool Progress(std::int32_t Percent) override;
    // The format's decoder.
    virtual void ReadImage() = 0;
    // Empties the bitmap and gives it the format for BitCount, Width × Height
    // and, when a palette buffer exists, PaletteCount of its entries as palette.
    virtual void PrepareBitmap();

    // 256 entries of blue, green, red, 0; allocated zeroed on first request.
    std::uint8_t* PaletteBuffer();
    void FreePaletteBuffer() { palette_buffer_.reset(); }

    TBitmap* Bitmap = nullptr;  // not owned

private:
    class ReadSession;
    std::unique_ptr<std::uint8_t[]> palette_buffer_;
};

}  // namespace kelvo
