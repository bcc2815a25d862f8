// libdeflate behind the deflate engine seam. It compresses whole buffers only,
// so the stream is cut into pieces of at most pieceBytes, each compressed on
// its own (libdeflate cannot refer back into a dictionary) and closed so that
// the pieces join into one stream: the last block of a piece loses its final
// mark and an empty stored block brings the piece to a byte boundary.
#pragma once

#include <cstdint>
#include <vector>

#include "png/engines/deflate_engine.h"

struct libdeflate_compressor;

namespace kelvo {

class TLibdeflateEngine final : public TDeflateEngine {
public:
    static constexpr std::size_t kDefaultPieceBytes = 1024 * 1024;

    // level 0..12; the compressor is allocated on the first Start.
    explicit TLibdeflateEngine(std::int32_t level, std::size_t pieceBytes = kDefaultPieceBytes);
    ~TLibdeflateEngine() override;
    TLibdeflateEngine(const TLibdeflateEngine&) = delete;
    TLibdeflateEngine& operator=(const TLibdeflateEngine&) = delete;

    std::int32_t Start(bool zlibWrapper, const std::uint8_t* dictionary, std::size_t size) override;
    std::int32_t Deflate(TEngineIo& io, TDeflateFlush flush) override;

private:
    std::int32_t CompressPiece(bool final);

    const std::int32_t level_;
    const std::size_t pieceBytes_;
    libdeflate_compressor* compressor_ = nullptr;
    std::vector<std::uint8_t> pending_;  // input of the piece being gathered
    std::vector<std::uint8_t> output_;   // the compressed piece being handed out
    std::size_t handedOut_ = 0;
    std::vector<std::uint8_t> scratch_;  // what the piece inflates to while its blocks are found
    bool started_ = false;
    bool wrapped_ = false;
    bool headerDue_ = false;
    bool finished_ = false;
    std::uint32_t adler_ = 1;
};

}  // namespace kelvo
