// How an engine call fails: every engine, deflate or inflate, answers a
// failure with one of these, whatever its library said.
#pragma once

#include <cstdint>

namespace kelvo {

// All negative, and each the value of zlib's code of the same meaning: the
// row compressor hands an engine's failure on as its own status, which its
// callers read as a zlib status.
enum TEngineFailure : std::int32_t {
    // Not started, started on what it cannot take, or its library failed.
    kEngineUnusable = -2,
    kEngineCorruptData = -3,  // compressed data that is no valid stream
    kEngineOutOfMemory = -4,
    kEngineStuck = -5,  // neither took nor gave, though it had room to
};

}  // namespace kelvo
