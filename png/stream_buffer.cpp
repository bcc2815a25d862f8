/*
 * Allocates zeroed blocks, raising EOutOfMemory instead of std::bad_alloc; a size of zero or less
 * still gets one byte.
 */
#include "png/stream_buffer.h"

#include <new>

#include "platform/exceptions.h"

namespace kelvo {

std::unique_ptr<std::uint8_t[]> AllocateStreamBlock(std::int32_t size) {
    std::unique_ptr<std::uint8_t[]> block(
        new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size > 0 ? size : 1)]());
    if (!block) throw EOutOfMemory();
    return block;
}

}  // namespace kelvo
