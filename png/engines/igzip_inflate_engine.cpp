#include "png/engines/igzip_inflate_engine.h"

#include <isa-l/igzip_lib.h>

#include <cstdlib>

#include "png/engines/engine_windows.h"

namespace kelvo {

void TIgzipInflateEngine::FreeState::operator()(inflate_state* state) const noexcept {
    std::free(state);
}

// The state holds its own history and decode tables (about 100 KiB);
// isal_inflate_init sets every field it reads, so it is not cleared first.
TIgzipInflateEngine::TIgzipInflateEngine()
    : state_(static_cast<inflate_state*>(std::malloc(sizeof(inflate_state)))) {}

TIgzipInflateEngine::~TIgzipInflateEngine() = default;

std::int32_t TIgzipInflateEngine::Start() {
    started_ = false;
    if (!state_) return kEngineOutOfMemory;
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_ZLIB;
    started_ = true;
    headerByteSeen_ = false;
    return 0;
}

std::int32_t TIgzipInflateEngine::Inflate(TEngineIo& io) {
    if (!started_) return kEngineUnusable;
    inflate_state& s = *state_;
    if (s.block_state == ISAL_BLOCK_FINISH && !HoldsOutput()) return kStreamEnd;
    // igzip takes any window size; zlib refuses one above 32 KiB.
    if (!headerByteSeen_ && io.inLeft > 0) {
        if ((io.in[0] >> 4) > 7) return kEngineCorruptData;
        headerByteSeen_ = true;
    }
    const TLentWindows lent = LendWindows(io, s);
    const int status = isal_inflate(&s);
    AdvanceWindows(io, s, lent);
    // A preset dictionary is as corrupt as a bad block: image data never has one.
    if (status < 0 || status == ISAL_NEED_DICT) return kEngineCorruptData;
    if (status != ISAL_DECOMP_OK) return kEngineUnusable;
    return s.block_state == ISAL_BLOCK_FINISH && !HoldsOutput() ? kStreamEnd : kMore;
}

bool TIgzipInflateEngine::HoldsOutput() const {
    if (!started_) return false;
    const inflate_state& s = *state_;
    return s.tmp_out_valid > s.tmp_out_processed || s.copy_overflow_length > 0 ||
           s.write_overflow_len > 0;
}

}  // namespace kelvo
