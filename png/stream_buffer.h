// Owned byte blocks of the buffered streams. A failed allocation raises the
// platform's out-of-memory error, never std::bad_alloc.
#pragma once

#include <cstdint>
#include <memory>

namespace kelvo {

// The size of the readers' and writers' stream buffers.
inline constexpr std::int32_t kStreamBufferSize = 65536;

// `size` zeroed bytes; raises EOutOfMemory when they cannot be had.
std::unique_ptr<std::uint8_t[]> AllocateStreamBlock(std::int32_t size);

}  // namespace kelvo
