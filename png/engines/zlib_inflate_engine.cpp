#include "png/engines/zlib_inflate_engine.h"

#include <algorithm>

#include "png/engines/zlib_heap.h"

namespace kelvo {

TZlibInflateEngine::~TZlibInflateEngine() {
    if (open_) inflateEnd(&z_);
}

std::int32_t TZlibInflateEngine::Start() {
    if (open_) return inflateReset(&z_) == Z_OK ? 0 : -1;
    z_ = z_stream{};
    z_.zalloc = ZlibAlloc;
    z_.zfree = ZlibFree;
    if (inflateInit(&z_) != Z_OK) return -1;
    open_ = true;
    return 0;
}

std::int32_t TZlibInflateEngine::Inflate(TInflateIo& io) {
    if (!open_) return Z_STREAM_ERROR;
    constexpr std::size_t kMost = 1u << 30;
    const auto inGiven = static_cast<uInt>(std::min(io.inLeft, kMost));
    const auto outGiven = static_cast<uInt>(std::min(io.outLeft, kMost));
    z_.next_in = const_cast<Bytef*>(io.in);
    z_.avail_in = inGiven;
    z_.next_out = io.out;
    z_.avail_out = outGiven;
    const int status = inflate(&z_, Z_NO_FLUSH);
    io.in += inGiven - z_.avail_in;
    io.inLeft -= inGiven - z_.avail_in;
    io.out += outGiven - z_.avail_out;
    io.outLeft -= outGiven - z_.avail_out;
    if (status < 0) return status;
    // Asked again, it would ask for the dictionary forever.
    if (status == Z_NEED_DICT) return Z_DATA_ERROR;
    return status == Z_STREAM_END ? kStreamEnd : kMore;
}

}  // namespace kelvo
