// zlib behind the inflate engine seam.
#pragma once

#include <zlib.h>

#include "png/engines/inflate_engine.h"

namespace kelvo {

// Copying is deleted because two copies would share and both end one zlib state.
class TZlibInflateEngine final : public TInflateEngine {
public:
    TZlibInflateEngine() = default;
    ~TZlibInflateEngine() override;
    TZlibInflateEngine(const TZlibInflateEngine&) = delete;
    TZlibInflateEngine& operator=(const TZlibInflateEngine&) = delete;

    std::int32_t Start() override;
    std::int32_t Inflate(TEngineIo& io) override;

private:
    // Holds a live zlib state only while open_ is true, and the destructor ends it only then.
    z_stream z_{};
    bool open_ = false;
};

}  // namespace kelvo
