// ISA-L's igzip behind the deflate engine seam: levels 0 to 3, several times
// faster than zlib's fastest at a few per cent more bytes.
#pragma once

#include <memory>

#include "png/engines/deflate_engine.h"

struct isal_zstream;

namespace kelvo {

class TIgzipDeflateEngine final : public TDeflateEngine {
public:
    // level 0..3; an engine whose buffers could not be had fails Start.
    explicit TIgzipDeflateEngine(std::int32_t level);
    ~TIgzipDeflateEngine() override;
    TIgzipDeflateEngine(const TIgzipDeflateEngine&) = delete;
    TIgzipDeflateEngine& operator=(const TIgzipDeflateEngine&) = delete;

    std::int32_t Start(bool zlibWrapper, const std::uint8_t* dictionary, std::size_t size) override;
    std::int32_t Deflate(TEngineIo& io, TDeflateFlush flush) override;

private:
    static constexpr std::size_t kGatherBytes = 65536;

    std::int32_t DeflateNow(TEngineIo& io, TDeflateFlush flush);

    const std::int32_t level_;
    std::unique_ptr<isal_zstream> stream_;
    std::unique_ptr<std::uint8_t[]> levelBuffer_;
    std::uint32_t levelBufferSize_ = 0;
    std::unique_ptr<std::uint8_t[]> gather_;  // input kept back for the next call
    std::size_t gathered_ = 0;
    std::size_t gatherTaken_ = 0;  // of gathered_, what igzip has taken
    bool started_ = false;
};

}  // namespace kelvo
