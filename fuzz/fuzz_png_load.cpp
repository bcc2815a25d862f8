// Fuzz target for PNG loading: any bytes, loaded by the image object from a
// memory stream. The codec's and the platform's exceptions are expected
// answers; any other exception, a crash, a hang or a result that breaks its
// own invariants is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/exceptions.h"
#include "platform/memory_stream.h"
#include "png/rodovo.h"

namespace {

void CheckPicture(const kelvo::TBitmap& picture) {
    if (picture.Empty()) return;
    const auto store = picture.PixelStore();
    const auto expected =
        static_cast<std::size_t>(picture.Stride()) * static_cast<std::size_t>(picture.Height());
    if (store.size() != expected) std::abort();
    // Both ends of the store must be addressable.
    volatile std::uint8_t first = picture.ScanLine(0)[0];
    volatile std::uint8_t last = picture.ScanLine(picture.Height() - 1)[picture.Stride() - 1];
    (void)first;
    (void)last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelvo::TMemoryStream stream;
    stream.WriteBuffer(data, size);
    stream.SetPosition(0);
    kelvo::TRODOVO image;
    try {
        image.LoadFromStream(stream);
    } catch (const kelvo::Exception&) {
        if (stream.Position() > stream.Size()) std::abort();
        return 0;
    }
    if (stream.Position() > stream.Size()) std::abort();
    CheckPicture(image.Bitmap());
    CheckPicture(image.AlphaBitmap());
    const kelvo::TBitmap& mask = image.AlphaBitmap();
    if (!mask.Empty() && (mask.Width() != image.Width() || mask.Height() != image.Height()))
        std::abort();
    return 0;
}
