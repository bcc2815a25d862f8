/*
 * Runs one encode: binds the stream and the bitmap, lets the format's WriteImage write, then
 * flushes whatever is still buffered.
 */
#include "png/graphic_write_stream.h"

namespace kelvo {

void TZPKCustomGraphicWriteStream::WriteToStream(TBitmap& bitmap, TStream& stream) {
    StartWrite(stream);
    Bitmap = &bitmap;
    WriteImage();
    if (BufferCount > 0) FlushBuffer();
}

bool TZPKCustomGraphicWriteStream::Progress(std::int32_t Percent) {
    return ReportBitmapProgress(Bitmap, Percent);
}

}  // namespace kelvo
