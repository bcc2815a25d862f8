/*
 * Adapts libdeflate, which compresses whole buffers only, to streaming engine calls. Deflate
 * gathers input into pending_ up to pieceBytes_. CompressPiece turns a full or flushed piece into
 * output_, putting the zlib header before the first piece and, on Finish, the Adler-32 trailer
 * after the last. Deflate hands all of output_ out before it takes more input. Start must come
 * before Deflate; it resets the stream state but keeps the compressor.
 */
#include "png/engines/libdeflate_engine.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "png/engines/deflate_piece.h"
#include "png/engines/zlib_wrapper.h"

namespace kelvo {

TLibdeflateEngine::TLibdeflateEngine(std::int32_t level, std::size_t pieceBytes)
    : level_(std::clamp<std::int32_t>(level, 0, 12)),
      pieceBytes_(std::max<std::size_t>(pieceBytes, 1)) {}

TLibdeflateEngine::~TLibdeflateEngine() {
    libdeflate_free_compressor(compressor_);
}

std::int32_t TLibdeflateEngine::Start(bool zlibWrapper, const std::uint8_t*, std::size_t) {
    started_ = false;
    // The compressor outlives Start, so an engine reused for many streams allocates it only once.
    if (compressor_ == nullptr) compressor_ = libdeflate_alloc_compressor(level_);
    if (compressor_ == nullptr) return kEngineOutOfMemory;
    // The dictionary goes unused: no piece refers back before its own start.
    pending_.clear();
    output_.clear();
    handedOut_ = 0;
    wrapped_ = zlibWrapper;
    headerDue_ = zlibWrapper;
    finished_ = false;
    adler_ = 1;
    started_ = true;
    return 0;
}

std::int32_t TLibdeflateEngine::CompressPiece(bool final) {
    try {
        const std::size_t inputSize = pending_.size();
        const std::size_t bound = libdeflate_deflate_compress_bound(compressor_, inputSize);
        // Room for the 2-byte zlib header, libdeflate's worst case, the up to 5 bytes
        // CloseDeflatePiece may add (a padding byte and the stored block's 4 length bytes), and
        // the 4-byte trailer.
        output_.resize(2 + bound + 5 + 4);
        std::size_t at = 0;
        if (headerDue_) {
            // The header zlib writes at the level of the same name.
            const auto header = ZlibHeader(level_);
            std::memcpy(output_.data(), header.data(), header.size());
            at = header.size();
            headerDue_ = false;
        }
        const std::size_t produced = libdeflate_deflate_compress(
            compressor_, pending_.data(), inputSize, output_.data() + at, bound);
        if (produced == 0) return kEngineUnusable;
        std::size_t length = produced;
        if (!final) {
            // A piece that is not the last is rewritten to continue the stream and end on a byte
            // boundary; the final piece keeps its final-block mark.
            length = CloseDeflatePiece(output_.data() + at, produced, inputSize, scratch_);
            if (length == 0) return kEngineUnusable;
        }
        at += length;
        // The checksum runs over the uncompressed input piece by piece, from the 1 set in Start,
        // so the trailer covers the whole stream.
        if (wrapped_) adler_ = libdeflate_adler32(adler_, pending_.data(), inputSize);
        if (final && wrapped_) {
            const auto trailer = ZlibTrailer(adler_);
            std::memcpy(output_.data() + at, trailer.data(), trailer.size());
            at += trailer.size();
        }
        output_.resize(at);
        handedOut_ = 0;
        pending_.clear();
        return 0;
    } catch (const std::bad_alloc&) {
        return kEngineOutOfMemory;
    }
}

std::int32_t TLibdeflateEngine::Deflate(TEngineIo& io, TDeflateFlush flush) {
    if (!started_) return kEngineUnusable;
    for (;;) {
        // Output of the previous piece goes out first, because CompressPiece overwrites output_
        // and must not run while bytes of it are still unsent.
        if (handedOut_ < output_.size()) {
            const std::size_t take = std::min(io.outLeft, output_.size() - handedOut_);
            std::memcpy(io.out, output_.data() + handedOut_, take);
            io.out += take;
            io.outLeft -= take;
            handedOut_ += take;
            if (handedOut_ < output_.size()) return kOutputFull;
        }
        // Once the final piece is out, Finish keeps returning kDone and any other flush is
        // refused.
        if (finished_) return flush == TDeflateFlush::Finish ? kDone : kEngineUnusable;
        if (io.inLeft > 0) {
            // A full piece is compressed before more input is taken, so each piece holds exactly
            // pieceBytes_ except one that Sync or Finish closes early.
            if (pending_.size() == pieceBytes_) {
                if (const std::int32_t status = CompressPiece(false); status != 0) return status;
                continue;
            }
            const std::size_t take = std::min(io.inLeft, pieceBytes_ - pending_.size());
            try {
                // Grown by doubling up to the piece: rows arrive a few bytes at a time.
                const std::size_t needed = pending_.size() + take;
                // Capacity grows by doubling but never beyond the piece: capacity 10 with 13
                // needed reserves 20, and with a 16-byte piece it reserves 16.
                if (pending_.capacity() < needed)
                    pending_.reserve(
                        std::min(pieceBytes_, std::max(needed, 2 * pending_.capacity())));
                pending_.insert(pending_.end(), io.in, io.in + take);
            } catch (const std::bad_alloc&) {
                return kEngineOutOfMemory;
            }
            io.in += take;
            io.inLeft -= take;
            continue;
        }
        if (flush == TDeflateFlush::None) return kDone;
        if (flush == TDeflateFlush::Sync) {
            // Sync with nothing pending writes nothing, since any earlier piece already ended on a
            // byte boundary.
            if (pending_.empty()) return kDone;
            if (const std::int32_t status = CompressPiece(false); status != 0) return status;
            continue;
        }
        // Finish compresses whatever is pending, even when pending_ is empty, as the final piece;
        // the next pass hands it out and returns kDone.
        if (const std::int32_t status = CompressPiece(true); status != 0) return status;
        finished_ = true;
    }
}

}  // namespace kelvo
