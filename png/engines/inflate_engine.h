// The inflate engine the row inflater drives: one zlib-wrapped stream (header
// expected, 32 KiB window) inflated in pieces of any size. The engines (zlib,
// ISA-L's igzip) live in files of their own and are picked in
// inflate_choice.cpp.
#pragma once

#include <cstdint>

#include "png/engines/engine_failure.h"
#include "png/engines/engine_io.h"

namespace kelvo {

class TInflateEngine {
public:
    static constexpr std::int32_t kMore = 0;
    static constexpr std::int32_t kStreamEnd = 1;

    virtual ~TInflateEngine() = default;

    // Starts a stream, or starts over. 0, or a TEngineFailure when it cannot
    // start.
    virtual std::int32_t Start() = 0;

    // Inflates until the output is full, the input is used up or the stream
    // ends: kMore, kStreamEnd once the stream and its check are complete, or
    // a TEngineFailure (kEngineCorruptData for corrupt data). A stream that
    // asks for a preset dictionary is corrupt: image data never has one.
    virtual std::int32_t Inflate(TEngineIo& io) = 0;

    // True when bytes already inflated wait for room in the output, so that
    // the next call gives output without more input.
    virtual bool HoldsOutput() const { return false; }
};

}  // namespace kelvo
