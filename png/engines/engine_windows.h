// Lends an engine's windows to a library stream for one call and advances
// them by what the call took and gave. zlib's z_stream and igzip's
// isal_zstream and inflate_state name the fields alike; their counts are 32
// bits, so no call is lent more than kMostLent bytes a side.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "png/engines/engine_io.h"

namespace kelvo {

inline constexpr std::size_t kMostLent = std::size_t{1} << 30;

struct TLentWindows {
    std::uint32_t in = 0;
    std::uint32_t out = 0;
    // All the input is lent: only then may the call flush or finish, or the
    // stream would end before the rest.
    bool allInput = false;
};

template <typename Stream>
TLentWindows LendWindows(const TEngineIo& io, Stream& stream) {
    TLentWindows lent;
    lent.in = static_cast<std::uint32_t>(std::min(io.inLeft, kMostLent));
    lent.out = static_cast<std::uint32_t>(std::min(io.outLeft, kMostLent));
    lent.allInput = io.inLeft == lent.in;
    // The libraries only read through next_in, whatever its type says.
    stream.next_in = const_cast<std::uint8_t*>(io.in);
    stream.avail_in = lent.in;
    stream.next_out = io.out;
    stream.avail_out = lent.out;
    return lent;
}

template <typename Stream>
void AdvanceWindows(TEngineIo& io, const Stream& stream, const TLentWindows& lent) {
    const std::size_t taken = lent.in - stream.avail_in;
    const std::size_t given = lent.out - stream.avail_out;
    io.in += taken;
    io.inLeft -= taken;
    io.out += given;
    io.outLeft -= given;
}

}  // namespace kelvo
