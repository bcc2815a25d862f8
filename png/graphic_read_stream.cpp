#include "png/graphic_read_stream.h"

#include <algorithm>
#include <utility>

#include "bitmap/bitmap.h"
#include "bitmap/pixel_format.h"
#include "platform/palette.h"
#include "png/png_types.h"
#include "png/stream_buffer.h"

namespace kelvo {

namespace {

constexpr std::int32_t kPaletteBufferSize = kMaxPaletteEntries * 4;

}  // namespace

// One decode's bracket: the bitmap stays silent while it is written, and on
// every way out the read ends, the palette buffer goes and the handler returns.
class TZPKCustomGraphicReadStream::ReadSession {
public:
    ReadSession(TZPKCustomGraphicReadStream& reader, TBitmap& bitmap)
        : reader_(reader), bitmap_(bitmap), saved_(bitmap.OnChange()) {
        bitmap_.SetOnChange(nullptr);
    }
    ReadSession(const ReadSession&) = delete;
    ReadSession& operator=(const ReadSession&) = delete;

    ~ReadSession() {
        if (!ended_) {
            // Only on the way out of a failed decode, whose exception matters more.
            try {
                reader_.EndRead();
            } catch (...) {
            }
        }
        reader_.FreePaletteBuffer();
        bitmap_.SetOnChange(std::move(saved_));
    }

    // Ends the read of a decode that succeeded; a failure to reposition the
    // stream is then the caller's to know.
    void End() {
        ended_ = true;
        reader_.EndRead();
    }

private:
    TZPKCustomGraphicReadStream& reader_;
    TBitmap& bitmap_;
    TNotifyEvent saved_;
    bool ended_ = false;
};

TZPKCustomGraphicReadStream::TZPKCustomGraphicReadStream() {
    CheckMacBinary = true;
}

void TZPKCustomGraphicReadStream::ReadFromStream(TBitmap& bitmap, TStream& stream,
                                                 std::int32_t size) {
    ReadSession session(*this, bitmap);
    StartRead(stream, size);
    Bitmap = &bitmap;
    Comment.clear();
    PaletteCount = 0;
    PhysUnit = 0;
    PhysX = 0;
    PhysY = 0;
    ReadImage();
    session.End();
}

bool TZPKCustomGraphicReadStream::Progress(std::int32_t Percent) {
    return ReportBitmapProgress(Bitmap, Percent);
}

std::uint8_t* TZPKCustomGraphicReadStream::PaletteBuffer() {
    if (!palette_buffer_) palette_buffer_ = AllocateStreamBlock(kPaletteBufferSize);
    return palette_buffer_.get();
}

void TZPKCustomGraphicReadStream::PrepareBitmap() {
    Bitmap->Assign(nullptr);
    Bitmap->SetTransparent(false);
    Bitmap->SetPixelFormat(FormatForCodecBits(BitCount));
    Bitmap->SetSize(Width, Height);
    if (!palette_buffer_) return;
    // The buffer holds 256 entries; a count beyond them never reads past it.
    const int count = std::clamp(PaletteCount, 0, kMaxPaletteEntries);
    TLogPalette logical;
    logical.palVersion = 0x300;
    logical.palPalEntry.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* quad = palette_buffer_.get() + i * 4;
        logical.palPalEntry[static_cast<std::size_t>(i)] = {quad[2], quad[1], quad[0], 0};
    }
    Bitmap->SetPalette(CreatePalette(logical));
}

}  // namespace kelvo
