// The windows an engine call works on, in both directions: the engine takes
// from `in` and writes to `out`, advancing both past what it used.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvo {

struct TEngineIo {
    const std::uint8_t* in = nullptr;
    std::size_t inLeft = 0;
    std::uint8_t* out = nullptr;
    std::size_t outLeft = 0;
};

}  // namespace kelvo
