// Pictures of varied colours as plain RGBA pixels, independent of the
// project's bitmap code, for the tests that write them as files and check
// what a decoder shows.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/rgba.h"

namespace kelvo::test {

// Top row first.
struct TestPicture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
    Rgba At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Smooth gradients with a little noise, like a photograph; with `withAlpha`,
// varied alphas, otherwise opaque.
TestPicture MakeTestPicture(int width, int height, std::uint32_t seed, bool withAlpha);

}  // namespace kelvo::test
