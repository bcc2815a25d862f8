// One pixel as the tests compare pixels: red, green, blue and alpha, 8 bits
// each, whatever they were read from.
#pragma once

#include <cstdint>

namespace kelvo::test {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

}  // namespace kelvo::test
