// Fuzz target for PNG loading: any bytes, loaded by the image object from a
// memory stream. The codec's and the platform's exceptions are expected
// answers; any other exception, a crash, a hang or a result that breaks its
// own invariants is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/picture_checks.h"
#include "platform/exceptions.h"
#include "platform/memory_stream.h"
#include "png/rodovo.h"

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
    kelvo::fuzz::CheckPictureAndMask(image.Bitmap(), image.AlphaBitmap());
    return 0;
}
