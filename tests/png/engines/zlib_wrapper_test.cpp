// The header and trailer the engines put around raw deflate are the ones
// zlib itself writes: compared with zlib's own streams at every level.
#include "png/engines/zlib_wrapper.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "tests/png/engines/deflate_test_data.h"

namespace kelvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ZlibWrapper, HeaderAndTrailerAreZlibsOwn) {
    const Bytes input = test::Mixed(5000, 2);
    for (int level = -1; level <= 9; ++level) {
        SCOPED_TRACE(level);
        const Bytes plain = test::PlainDeflate(input, level);
        ASSERT_GE(plain.size(), 6u);
        const auto header = ZlibHeader(level);
        EXPECT_EQ(Bytes(header.begin(), header.end()), Bytes(plain.begin(), plain.begin() + 2));
        const auto trailer = ZlibTrailer(static_cast<std::uint32_t>(
            adler32_z(adler32(0, nullptr, 0), input.data(), input.size())));
        EXPECT_EQ(Bytes(trailer.begin(), trailer.end()), Bytes(plain.end() - 4, plain.end()));
    }
}

// libdeflate's levels run to 12; zlib's header has no hint beyond its best.
TEST(ZlibWrapper, LevelsAboveNineHintAsNine) {
    for (int level = 10; level <= 12; ++level) EXPECT_EQ(ZlibHeader(level), ZlibHeader(9));
}

}  // namespace
}  // namespace kelvo
