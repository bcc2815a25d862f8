/*
 * Wraps one zlib inflate stream that expects the zlib header, and reuses it across streams through
 * inflateReset. Each Inflate call makes a single inflate pass over the lent windows. It reports
 * the stream's end, a need for more, or a failure.
 */
#include "png/engines/zlib_inflate_engine.h"

#include "png/engines/engine_windows.h"
#include "png/engines/zlib_failure.h"
#include "png/engines/zlib_heap.h"

namespace kelvo {

TZlibInflateEngine::~TZlibInflateEngine() {
    if (open_) inflateEnd(&z_);
}

std::int32_t TZlibInflateEngine::Start() {
    // An open stream is only reset, which keeps its allocated state for the next stream.
    if (open_) return inflateReset(&z_) == Z_OK ? 0 : kEngineUnusable;
    z_ = z_stream{};
    z_.zalloc = ZlibAlloc;
    z_.zfree = ZlibFree;
    if (const int status = inflateInit(&z_); status != Z_OK) return EngineFailure(status);
    open_ = true;
    return 0;
}

std::int32_t TZlibInflateEngine::Inflate(TEngineIo& io) {
    if (!open_) return kEngineUnusable;
    const TLentWindows lent = LendWindows(io, z_);
    const int status = inflate(&z_, Z_NO_FLUSH);
    AdvanceWindows(io, z_, lent);
    if (status < 0) return EngineFailure(status);
    // Asked again, it would ask for the dictionary forever.
    if (status == Z_NEED_DICT) return kEngineCorruptData;
    return status == Z_STREAM_END ? kStreamEnd : kMore;
}

}  // namespace kelvo
