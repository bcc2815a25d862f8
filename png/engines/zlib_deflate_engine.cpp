#include "png/engines/zlib_deflate_engine.h"

#include <algorithm>

#include "png/engines/zlib_heap.h"

namespace kelvo {

TZlibDeflateEngine::~TZlibDeflateEngine() {
    if (open_) deflateEnd(&z_);
}

std::int32_t TZlibDeflateEngine::Start(bool zlibWrapper, const std::uint8_t* dictionary,
                                       std::size_t size) {
    if (open_ && wrapped_ == zlibWrapper) {
        if (deflateReset(&z_) != Z_OK) return Z_STREAM_ERROR;
    } else {
        if (open_) deflateEnd(&z_);
        open_ = false;
        z_ = z_stream{};
        z_.zalloc = ZlibAlloc;
        z_.zfree = ZlibFree;
        // deflateInit's own parameters, so the wrapped stream is the one it writes.
        const int status = deflateInit2(
            &z_, level_, Z_DEFLATED, zlibWrapper ? MAX_WBITS : -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        if (status != Z_OK) return status;
        open_ = true;
        wrapped_ = zlibWrapper;
    }
    if (size > 0 && deflateSetDictionary(&z_, dictionary, static_cast<uInt>(size)) != Z_OK)
        return Z_STREAM_ERROR;
    return 0;
}

std::int32_t TZlibDeflateEngine::Deflate(TDeflateIo& io, TDeflateFlush flush) {
    if (!open_) return Z_STREAM_ERROR;
    const int mode = flush == TDeflateFlush::None   ? Z_NO_FLUSH
                     : flush == TDeflateFlush::Sync ? Z_SYNC_FLUSH
                                                    : Z_FINISH;
    constexpr std::size_t kMost = 1u << 30;
    for (;;) {
        if (flush == TDeflateFlush::None && io.inLeft == 0) return kDone;
        if (io.outLeft == 0) return kOutputFull;
        const uInt inTaken = static_cast<uInt>(std::min(io.inLeft, kMost));
        const uInt outGiven = static_cast<uInt>(std::min(io.outLeft, kMost));
        z_.next_in = const_cast<Bytef*>(io.in);
        z_.avail_in = inTaken;
        z_.next_out = io.out;
        z_.avail_out = outGiven;
        // A sync flush or finish asked of only part of the input would end too early.
        const int status = deflate(&z_, io.inLeft > inTaken ? Z_NO_FLUSH : mode);
        io.in += inTaken - z_.avail_in;
        io.inLeft -= inTaken - z_.avail_in;
        io.out += outGiven - z_.avail_out;
        io.outLeft -= outGiven - z_.avail_out;
        if (status < 0 && status != Z_BUF_ERROR) return status;
        if (io.inLeft > 0) continue;
        if (flush == TDeflateFlush::Finish && status == Z_STREAM_END) return kDone;
        if (flush == TDeflateFlush::Sync && z_.avail_out > 0) return kDone;
        if (status == Z_BUF_ERROR && z_.avail_out > 0) return Z_BUF_ERROR;
    }
}

}  // namespace kelvo
