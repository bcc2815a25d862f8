// The deflate engine the row compressor drives. An engine writes one stream at
// a time: either the whole image data with the zlib wrapper, or one segment of
// it as raw deflate, primed with the window before it and ended on a byte
// boundary. The engines (zlib, ISA-L's igzip, libdeflate) live in files of
// their own and are picked in deflate_choice.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "png/engines/engine_failure.h"
#include "png/engines/engine_io.h"

namespace kelvo {

enum class TDeflateFlush { None, Sync, Finish };

class TDeflateEngine {
public:
    static constexpr std::int32_t kDone = 0;
    static constexpr std::int32_t kOutputFull = 1;

    virtual ~TDeflateEngine() = default;

    // Starts a stream: zlib-wrapped, or raw deflate that may refer back into
    // the dictionary (at most 32 KiB). 0, or a TEngineFailure when it cannot
    // start.
    virtual std::int32_t Start(bool zlibWrapper, const std::uint8_t* dictionary,
                               std::size_t size) = 0;

    // None may keep input back; Sync hands out everything taken so far and ends
    // on a byte boundary in a block that is not the last; Finish ends the
    // stream. kDone once all input is taken and the flush is complete,
    // kOutputFull when the output ran out first (call again with more room),
    // or a TEngineFailure.
    virtual std::int32_t Deflate(TEngineIo& io, TDeflateFlush flush) = 0;
};

}  // namespace kelvo
