// TZPKCustomGraphicWriteStream: the base of format writers that encode a
// bitmap; WriteToStream is the one entry point of an encode.
#pragma once

#include "png/custom_write_stream.h"

namespace kelvo {

class TBitmap;

class TZPKCustomGraphicWriteStream : public TZPKCustomWriteStream {
public:
    // Encodes `bitmap` into the stream and flushes. When the encoder raises,
    // the bytes still waiting in the buffer are not written.
    void WriteToStream(TBitmap& bitmap, TStream& stream);

protected:
    bool Progress(std::int32_t Percent) override;
    // The format's encoder.
    virtual void WriteImage() = 0;

    TBitmap* Bitmap = nullptr;  // not owned
};

}  // namespace kelvo
