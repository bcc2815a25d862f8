// The windows lent to a library stream, whose counts are 32 bits: at most
// kMostLent bytes a side, a flush allowed only with all the input lent, and
// the windows advanced by exactly what the call used. Sizes past 4 GiB are
// only claimed: nothing is read or written through the windows here.
#include "png/engines/engine_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace kelvo {
namespace {

// The fields zlib's and igzip's streams share.
struct TFakeStream {
    std::uint8_t* next_in = nullptr;
    std::uint32_t avail_in = 0;
    std::uint8_t* next_out = nullptr;
    std::uint32_t avail_out = 0;
};

TEST(EngineWindows, LentAtMostTheLimitAndAdvancedByWhatWasUsed) {
    constexpr std::size_t k4GiB = std::size_t{1} << 32;
    const struct {
        const char* name;
        std::size_t inLeft, outLeft;
        std::uint32_t lentIn, lentOut;
        bool allInput;
    } cases[] = {
        {"small", 40, 50, 40, 50, true},
        {"nothing", 0, 0, 0, 0, true},
        {"input of exactly the limit", kMostLent, 30, kMostLent, 30, true},
        {"input one past the limit", kMostLent + 1, 30, kMostLent, 30, false},
        // Cut to 32 bits, these would read as 5 and 7 bytes.
        {"past 4 GiB", k4GiB + 5, k4GiB + 7, kMostLent, kMostLent, false},
    };
    std::uint8_t in[64] = {};
    std::uint8_t out[64] = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEngineIo io{in, c.inLeft, out, c.outLeft};
        TFakeStream stream;
        const TLentWindows lent = LendWindows(io, stream);
        EXPECT_EQ(lent.in, c.lentIn);
        EXPECT_EQ(lent.out, c.lentOut);
        EXPECT_EQ(lent.allInput, c.allInput);
        EXPECT_EQ(stream.next_in, in);
        EXPECT_EQ(stream.avail_in, c.lentIn);
        EXPECT_EQ(stream.next_out, out);
        EXPECT_EQ(stream.avail_out, c.lentOut);

        // The library takes up to 10 bytes and gives up to 20.
        const std::uint32_t taken = std::min<std::uint32_t>(stream.avail_in, 10);
        const std::uint32_t given = std::min<std::uint32_t>(stream.avail_out, 20);
        stream.next_in += taken;
        stream.avail_in -= taken;
        stream.next_out += given;
        stream.avail_out -= given;
        AdvanceWindows(io, stream, lent);
        EXPECT_EQ(io.in, in + taken);
        EXPECT_EQ(io.inLeft, c.inLeft - taken);
        EXPECT_EQ(io.out, out + given);
        EXPECT_EQ(io.outLeft, c.outLeft - given);
    }
}

}  // namespace
}  // namespace kelvo
