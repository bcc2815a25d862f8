#include "png/channel_swap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kelvo {
namespace {

// Every row length around the five-pixel steps, and a long one: each pixel
// swapped, and not one byte written past the row.
TEST(SwapRedBlue24, SwapsEveryPixelAndStopsAtTheRowsEnd) {
    for (std::size_t pixels : {0, 1, 4, 5, 6, 7, 10, 11, 12, 16, 31, 1001}) {
        SCOPED_TRACE(pixels);
        std::vector<std::uint8_t> in(3 * pixels);
        for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i * 7 + 3);
        std::vector<std::uint8_t> out(3 * pixels + 16, 0xEE);
        SwapRedBlue24(in.data(), out.data(), pixels);
        for (std::size_t i = 0; i < pixels; ++i) {
            ASSERT_EQ(out[3 * i], in[3 * i + 2]) << "pixel " << i;
            ASSERT_EQ(out[3 * i + 1], in[3 * i + 1]) << "pixel " << i;
            ASSERT_EQ(out[3 * i + 2], in[3 * i]) << "pixel " << i;
        }
        for (std::size_t i = 3 * pixels; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
    }
}

}  // namespace
}  // namespace kelvo
