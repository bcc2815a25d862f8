// zlib behind the deflate engine seam: the stream a plain deflateInit at the
// level writes, byte for byte.
#pragma once

#include <zlib.h>

#include "png/engines/deflate_engine.h"

namespace kelvo {

class TZlibDeflateEngine final : public TDeflateEngine {
public:
    explicit TZlibDeflateEngine(std::int32_t level) : level_(level) {}
    ~TZlibDeflateEngine() override;
    TZlibDeflateEngine(const TZlibDeflateEngine&) = delete;
    TZlibDeflateEngine& operator=(const TZlibDeflateEngine&) = delete;

    std::int32_t Start(bool zlibWrapper, const std::uint8_t* dictionary, std::size_t size) override;
    std::int32_t Deflate(TEngineIo& io, TDeflateFlush flush) override;

private:
    const std::int32_t level_;
    z_stream z_{};
    bool open_ = false;
    bool wrapped_ = false;
};

}  // namespace kelvo
