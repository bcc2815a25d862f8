// Fuzz target for a whole conversion: any bytes loaded as a bitmap file with
// its alpha mask, then saved by the image object with the worker's settings,
// as the converter does. The loader's exceptions are expected answers; the
// PNG of a picture that loads must be valid for libpng and decode, there and
// in our reader, to the picture's colours and alpha.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bmp_loader.h"
#include "bitmap/pixel_format.h"
#include "fuzz/round_trip_check.h"
#include "platform/exceptions.h"
#include "platform/memory_stream.h"
#include "png/rodovo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelvo::TMemoryStream source;
    source.WriteBuffer(data, size);
    source.SetPosition(0);
    kelvo::TBitmap bitmap;
    kelvo::TRODOVO image;
    try {
        kelvo::LoadBmp(source, bitmap, &image.AlphaBitmap());
    } catch (const kelvo::Exception&) {
        return 0;
    }
    if (bitmap.Empty()) return 0;  // the converter refuses it before saving
    // Larger pictures only slow the search down (the suite's largest are 127 by
    // 64); the writer's own target and the tests cover sizes.
    if (static_cast<std::int64_t>(bitmap.Width()) * bitmap.Height() > 1 << 13) return 0;
    // The worker's options, varied by the file's length.
    image.Filter = static_cast<std::uint8_t>(size % 6);
    image.CompressLevel = size % 3 == 0 ? 1 : size % 3 == 1 ? -1 : 9;
    image.InterlaceType = static_cast<std::uint8_t>(size / 6 % 2);
    image.CompressEngine = kelvo::TCompressEngine::Fast;  // as both programs write
    image.Assign(&bitmap);
    image.HasAlpha = !image.AlphaBitmap().Empty();

    kelvo::TMemoryStream out;
    image.SaveToStream(out);
    const std::vector<std::uint8_t> png(out.Memory(), out.Memory() + out.Size());
    const bool alpha = image.HasAlpha && kelvo::CodecBitsPerPixel(bitmap.PixelFormat()) > 8;
    kelvo::fuzz::CheckWrittenPng(png, bitmap, false, alpha ? &image.AlphaBitmap() : nullptr);
    return 0;
}
