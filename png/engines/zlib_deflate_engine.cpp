/*
 * Drives one zlib deflate stream through the engine seam and keeps it open between streams. Start
 * resets it when the wrapper choice is unchanged, rebuilds it otherwise, and can preset a
 * dictionary. Deflate then feeds the lent windows until the input is gone, the output is full or
 * the requested flush has been written.
 */
#include "png/engines/zlib_deflate_engine.h"

#include "png/engines/engine_windows.h"
#include "png/engines/zlib_failure.h"
#include "png/engines/zlib_heap.h"

namespace kelvo {

TZlibDeflateEngine::~TZlibDeflateEngine() {
    if (open_) deflateEnd(&z_);
}

std::int32_t TZlibDeflateEngine::Start(bool zlibWrapper, const std::uint8_t* dictionary,
                                       std::size_t size) {
    // A reset keeps the allocated state, but the raw or wrapped choice is fixed by windowBits at
    // init, so a change of wrapper needs a new stream.
    if (open_ && wrapped_ == zlibWrapper) {
        if (deflateReset(&z_) != Z_OK) return kEngineUnusable;
    } else {
        if (open_) deflateEnd(&z_);
        open_ = false;
        // Clearing the struct drops the fields of any stream ended above before the allocators are
        // set for deflateInit2.
        z_ = z_stream{};
        z_.zalloc = ZlibAlloc;
        z_.zfree = ZlibFree;
        // deflateInit's own parameters, so the wrapped stream is the one it writes.
        const int status = deflateInit2(
            &z_, level_, Z_DEFLATED, zlibWrapper ? MAX_WBITS : -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        if (status != Z_OK) return EngineFailure(status);
        open_ = true;
        wrapped_ = zlibWrapper;
    }
    if (size > 0 && deflateSetDictionary(&z_, dictionary, static_cast<uInt>(size)) != Z_OK)
        return kEngineUnusable;
    return 0;
}

std::int32_t TZlibDeflateEngine::Deflate(TEngineIo& io, TDeflateFlush flush) {
    if (!open_) return kEngineUnusable;
    const int mode = flush == TDeflateFlush::None   ? Z_NO_FLUSH
                     : flush == TDeflateFlush::Sync ? Z_SYNC_FLUSH
                                                    : Z_FINISH;
    for (;;) {
        // With no flush, the call ends when the input runs out. With Sync or Finish it loops on
        // until zlib has written the flush.
        if (flush == TDeflateFlush::None && io.inLeft == 0) return kDone;
        if (io.outLeft == 0) return kOutputFull;
        const TLentWindows lent = LendWindows(io, z_);
        // When only part of the input fits the lent window, the flush waits for the call that
        // carries the input's end.
        const int status = deflate(&z_, lent.allInput ? mode : Z_NO_FLUSH);
        AdvanceWindows(io, z_, lent);
        // Z_BUF_ERROR only means no progress was possible this round, so it is judged below rather
        // than failed here.
        if (status < 0 && status != Z_BUF_ERROR) return EngineFailure(status);
        if (io.inLeft > 0) continue;
        if (flush == TDeflateFlush::Finish && status == Z_STREAM_END) return kDone;
        if (flush == TDeflateFlush::Sync && z_.avail_out > 0) return kDone;
        // No input is left, there is room to write and zlib made no progress. It is reported as
        // stuck rather than looped on forever.
        if (status == Z_BUF_ERROR && z_.avail_out > 0) return kEngineStuck;
    }
}

}  // namespace kelvo
