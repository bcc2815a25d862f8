// Fuzz target for BMP loading: any bytes, loaded with an alpha mask. The
// loader's own exceptions are expected answers; any other exception, a crash
// or a picture that breaks its own invariants is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bitmap/bitmap.h"
#include "bitmap/bmp_loader.h"
#include "fuzz/picture_checks.h"
#include "platform/exceptions.h"
#include "platform/memory_stream.h"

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
    kelvo::fuzz::CheckPictureAndMask(picture, mask);
    return 0;
}
