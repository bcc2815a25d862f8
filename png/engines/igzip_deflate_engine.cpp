#include "png/engines/igzip_deflate_engine.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "png/engines/engine_windows.h"

namespace kelvo {

namespace {

std::uint32_t LevelBufferSize(std::int32_t level) {
    switch (level) {
        case 1:
            return ISAL_DEF_LVL1_DEFAULT;
        case 2:
            return ISAL_DEF_LVL2_DEFAULT;
        case 3:
            return ISAL_DEF_LVL3_DEFAULT;
        default:
            return ISAL_DEF_LVL0_DEFAULT;
    }
}

}  // namespace

TIgzipDeflateEngine::TIgzipDeflateEngine(std::int32_t level)
    : level_(std::clamp<std::int32_t>(level, ISAL_DEF_MIN_LEVEL, ISAL_DEF_MAX_LEVEL)) {
    // Not cleared: isal_deflate_init sets what igzip reads, as ISA-L's own
    // examples rely on.
    stream_.reset(new (std::nothrow) isal_zstream);
    levelBufferSize_ = LevelBufferSize(level_);
    if (levelBufferSize_ > 0) levelBuffer_.reset(new (std::nothrow) std::uint8_t[levelBufferSize_]);
    gather_.reset(new (std::nothrow) std::uint8_t[kGatherBytes]);
}

TIgzipDeflateEngine::~TIgzipDeflateEngine() = default;

std::int32_t TIgzipDeflateEngine::Start(bool zlibWrapper, const std::uint8_t* dictionary,
                                        std::size_t size) {
    started_ = false;
    gathered_ = 0;
    gatherTaken_ = 0;
    if (!stream_ || !gather_ || (levelBufferSize_ > 0 && !levelBuffer_)) return kEngineOutOfMemory;
    isal_zstream& z = *stream_;
    isal_deflate_init(&z);
    z.level = static_cast<std::uint32_t>(level_);
    z.level_buf = levelBuffer_.get();
    z.level_buf_size = levelBufferSize_;
    z.gzip_flag = zlibWrapper ? IGZIP_ZLIB : IGZIP_DEFLATE;
    if (size > 0 && isal_deflate_set_dict(&z, const_cast<std::uint8_t*>(dictionary),
                                          static_cast<std::uint32_t>(std::min<std::size_t>(
                                              size, IGZIP_HIST_SIZE))) != COMP_OK)
        return kEngineUnusable;
    started_ = true;
    return 0;
}

// igzip slides its history on every call, a copy of about 16 KiB, so rows
// are gathered into calls of at least kGatherBytes.
std::int32_t TIgzipDeflateEngine::Deflate(TEngineIo& io, TDeflateFlush flush) {
    if (!started_ || !gather_) return kEngineUnusable;
    if (gathered_ == 0 && io.inLeft >= kGatherBytes) return DeflateNow(io, flush);
    for (;;) {
        // Bytes already handed to igzip stay where they are until it has taken them all.
        if (gatherTaken_ == 0) {
            const std::size_t n = std::min(io.inLeft, kGatherBytes - gathered_);
            if (n > 0) std::memcpy(gather_.get() + gathered_, io.in, n);
            gathered_ += n;
            io.in += n;
            io.inLeft -= n;
        }
        const bool allTaken = io.inLeft == 0;
        if (allTaken && flush == TDeflateFlush::None && gathered_ < kGatherBytes) return kDone;
        const TDeflateFlush now = allTaken ? flush : TDeflateFlush::None;
        TEngineIo inner{gather_.get() + gatherTaken_, gathered_ - gatherTaken_, io.out, io.outLeft};
        const std::int32_t status = DeflateNow(inner, now);
        io.out = inner.out;
        io.outLeft = inner.outLeft;
        gatherTaken_ = gathered_ - inner.inLeft;
        if (status != kDone) return status;
        gathered_ = 0;
        gatherTaken_ = 0;
        if (allTaken) return kDone;
    }
}

std::int32_t TIgzipDeflateEngine::DeflateNow(TEngineIo& io, TDeflateFlush flush) {
    isal_zstream& z = *stream_;
    for (;;) {
        if (flush == TDeflateFlush::None && io.inLeft == 0) return kDone;
        if (flush == TDeflateFlush::Finish && z.internal_state.state == ZSTATE_END) return kDone;
        if (io.outLeft == 0) return kOutputFull;
        const TLentWindows lent = LendWindows(io, z);
        z.flush = lent.allInput && flush == TDeflateFlush::Sync ? SYNC_FLUSH : NO_FLUSH;
        z.end_of_stream = lent.allInput && flush == TDeflateFlush::Finish ? 1 : 0;
        const int status = isal_deflate(&z);
        AdvanceWindows(io, z, lent);
        if (status != COMP_OK) return kEngineUnusable;
        if (io.inLeft > 0) {
            // With only a few bytes of room igzip may take nothing at all: the
            // caller has to give more.
            if (z.avail_in == lent.in && z.avail_out == lent.out) return kOutputFull;
            continue;
        }
        // igzip returns with room left only once it has written all it can.
        if (flush == TDeflateFlush::Sync && z.avail_out > 0) return kDone;
        if (flush == TDeflateFlush::Finish && z.internal_state.state == ZSTATE_END) return kDone;
        if (flush == TDeflateFlush::Finish && z.avail_out > 0) return kEngineUnusable;
    }
}

}  // namespace kelvo
