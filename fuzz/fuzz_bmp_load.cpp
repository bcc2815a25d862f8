// Fuzz target for BMP loading: any bytes, loaded with an alpha mask. The
// loader's own exceptions are expected answers; any other exception, a crash
// or a picture that breaks its own invariants is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bitmap/bitmap.h"
#include "bitmap/bmp_loader.h"
#include "platform/exceptions.h"
#include "platform/memory_stream.h"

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
    kelvo::TBitmap picture;
    kelvo::TBitmap mask;
    try {
        kelvo::LoadBmp(stream, picture, &mask);
    } catch (const kelvo::Exception&) {
        return 0;
    }
    CheckPicture(picture);
    CheckPicture(mask);
    if (!mask.Empty() && (mask.Width() != picture.Width() || mask.Height() != picture.Height()))
        std::abort();
    return 0;
}
