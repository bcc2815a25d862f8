// Closing a piece of raw deflate so that pieces compressed on their own join
// into one stream, for the libdeflate engine, which compresses whole buffers
// only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvo {

// Turns a complete raw deflate stream of `size` bytes in data (which inflates
// to `inflatedSize` bytes) into one that continues: the final mark of its last
// block cleared and an empty stored block appended at the exact bit where that
// block ends, so that the piece ends on a byte boundary. data must have room
// for 5 more bytes. scratch is working room, kept between calls. Returns the
// new size, or 0 when data is no such stream.
std::size_t CloseDeflatePiece(std::uint8_t* data, std::size_t size, std::size_t inflatedSize,
                              std::vector<std::uint8_t>& scratch);

}  // namespace kelvo
