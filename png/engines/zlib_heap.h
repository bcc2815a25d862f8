// The codec's own heap for zlib's allocations, shared by the deflate and
// inflate engines that drive zlib.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdlib>

namespace kelvo {

inline voidpf ZlibAlloc(voidpf, uInt items, uInt size) {
    return std::malloc(std::size_t{items} * std::size_t{size});
}

inline void ZlibFree(voidpf, voidpf address) {
    std::free(address);
}

}  // namespace kelvo
