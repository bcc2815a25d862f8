// zlib's status codes as the engine seam's failures, for the engines that
// drive zlib.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "png/engines/engine_failure.h"

namespace kelvo {

static_assert(kEngineUnusable == Z_STREAM_ERROR && kEngineCorruptData == Z_DATA_ERROR &&
              kEngineOutOfMemory == Z_MEM_ERROR && kEngineStuck == Z_BUF_ERROR);

// A negative zlib status as the failure of the same meaning.
constexpr std::int32_t EngineFailure(int zlibStatus) {
    switch (zlibStatus) {
        case Z_DATA_ERROR:
            return kEngineCorruptData;
        case Z_MEM_ERROR:
            return kEngineOutOfMemory;
        case Z_BUF_ERROR:
            return kEngineStuck;
        default:
            return kEngineUnusable;
    }
}

}  // namespace kelvo
