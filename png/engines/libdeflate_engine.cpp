#include "png/engines/libdeflate_engine.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace kelvo {

namespace {

constexpr std::int32_t kEngineError = Z_STREAM_ERROR;

// Frees a raw inflate state on every way out.
struct TInflateOwner {
    z_stream z{};
    bool open = false;
    ~TInflateOwner() {
        if (open) inflateEnd(&z);
    }
};

}  // namespace

std::size_t CloseDeflatePiece(std::uint8_t* data, std::size_t size, std::size_t inflatedSize,
                              std::vector<std::uint8_t>& scratch) {
    // zlib's inflate stops at every block boundary under Z_BLOCK and tells how
    // many bits of the last byte it has not used: the only sound way to find
    // where a Huffman-coded block ends is to decode it.
    // The inflated bytes themselves are not needed: they go round a small
    // buffer, and inflate keeps the window it refers back into.
    constexpr std::size_t kScratchBytes = 64 * 1024;
    try {
        scratch.resize(kScratchBytes);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    TInflateOwner owner;
    z_stream& z = owner.z;
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return 0;
    owner.open = true;
    z.next_in = data;
    z.avail_in = static_cast<uInt>(size);
    std::uint64_t lastHeader = 0, end = 0;
    for (;;) {
        if (z.avail_out == 0) {
            z.next_out = scratch.data();
            z.avail_out = static_cast<uInt>(scratch.size());
        }
        const uInt before = z.avail_in;
        const uInt roomBefore = z.avail_out;
        const int status = inflate(&z, Z_BLOCK);
        if (status != Z_OK && status != Z_BUF_ERROR) return 0;
        const int type = z.data_type;
        if (type & 128) {
            const std::uint64_t bit = std::uint64_t{size - z.avail_in} * 8 - (type & 63);
            if (type & 64) {
                end = bit;
                break;
            }
            lastHeader = bit;
        }
        if (status == Z_BUF_ERROR && z.avail_in == before && z.avail_out == roomBefore)
            return 0;  // a piece cut short
        if (z.total_out > inflatedSize) return 0;
    }
    if (z.total_out != inflatedSize) return 0;

    data[lastHeader / 8] &= static_cast<std::uint8_t>(~(1u << (lastHeader % 8)));
    std::size_t length = static_cast<std::size_t>((end + 7) / 8);
    if (end % 8 != 0) data[length - 1] &= static_cast<std::uint8_t>((1u << (end % 8)) - 1);
    // The stored block's three header bits (not last, type 00) are zeros: they
    // fit in the padding of the last byte, or take one more.
    if (end % 8 == 0 || end % 8 > 5) data[length++] = 0;
    const std::uint8_t storedLength[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(data + length, storedLength, 4);
    return length + 4;
}

TLibdeflateEngine::TLibdeflateEngine(std::int32_t level, std::size_t pieceBytes)
    : level_(std::clamp<std::int32_t>(level, 0, 12)),
      pieceBytes_(std::max<std::size_t>(pieceBytes, 1)) {}

TLibdeflateEngine::~TLibdeflateEngine() {
    libdeflate_free_compressor(compressor_);
}

std::int32_t TLibdeflateEngine::Start(bool zlibWrapper, const std::uint8_t*, std::size_t) {
    started_ = false;
    if (compressor_ == nullptr) compressor_ = libdeflate_alloc_compressor(level_);
    if (compressor_ == nullptr) return kEngineError;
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
        output_.resize(2 + bound + 5 + 4);
        std::size_t at = 0;
        if (headerDue_) {
            // The header zlib writes at the level of the same name.
            const unsigned flags = level_ < 2 ? 0 : level_ < 6 ? 1 : level_ == 6 ? 2 : 3;
            unsigned header = 0x7800 | flags << 6;
            header += 31 - header % 31;
            output_[0] = static_cast<std::uint8_t>(header >> 8);
            output_[1] = static_cast<std::uint8_t>(header);
            at = 2;
            headerDue_ = false;
        }
        const std::size_t produced = libdeflate_deflate_compress(
            compressor_, pending_.data(), inputSize, output_.data() + at, bound);
        if (produced == 0) return kEngineError;
        std::size_t length = produced;
        if (!final) {
            length = CloseDeflatePiece(output_.data() + at, produced, inputSize, scratch_);
            if (length == 0) return kEngineError;
        }
        at += length;
        if (wrapped_) adler_ = libdeflate_adler32(adler_, pending_.data(), inputSize);
        if (final && wrapped_) {
            const std::uint8_t check[4] = {
                static_cast<std::uint8_t>(adler_ >> 24), static_cast<std::uint8_t>(adler_ >> 16),
                static_cast<std::uint8_t>(adler_ >> 8), static_cast<std::uint8_t>(adler_)};
            std::memcpy(output_.data() + at, check, 4);
            at += 4;
        }
        output_.resize(at);
        handedOut_ = 0;
        pending_.clear();
        return 0;
    } catch (const std::bad_alloc&) {
        return Z_MEM_ERROR;
    }
}

std::int32_t TLibdeflateEngine::Deflate(TDeflateIo& io, TDeflateFlush flush) {
    if (!started_) return kEngineError;
    for (;;) {
        if (handedOut_ < output_.size()) {
            const std::size_t take = std::min(io.outLeft, output_.size() - handedOut_);
            std::memcpy(io.out, output_.data() + handedOut_, take);
            io.out += take;
            io.outLeft -= take;
            handedOut_ += take;
            if (handedOut_ < output_.size()) return kOutputFull;
        }
        if (finished_) return flush == TDeflateFlush::Finish ? kDone : kEngineError;
        if (io.inLeft > 0) {
            if (pending_.size() == pieceBytes_) {
                if (const std::int32_t status = CompressPiece(false); status != 0) return status;
                continue;
            }
            const std::size_t take = std::min(io.inLeft, pieceBytes_ - pending_.size());
            try {
                // Grown by doubling up to the piece: rows arrive a few bytes at a time.
                const std::size_t needed = pending_.size() + take;
                if (pending_.capacity() < needed)
                    pending_.reserve(
                        std::min(pieceBytes_, std::max(needed, 2 * pending_.capacity())));
                pending_.insert(pending_.end(), io.in, io.in + take);
            } catch (const std::bad_alloc&) {
                return Z_MEM_ERROR;
            }
            io.in += take;
            io.inLeft -= take;
            continue;
        }
        if (flush == TDeflateFlush::None) return kDone;
        if (flush == TDeflateFlush::Sync) {
            if (pending_.empty()) return kDone;
            if (const std::int32_t status = CompressPiece(false); status != 0) return status;
            continue;
        }
        if (const std::int32_t status = CompressPiece(true); status != 0) return status;
        finished_ = true;
    }
}

}  // namespace kelvo
