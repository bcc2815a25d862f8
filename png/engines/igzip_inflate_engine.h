// ISA-L's igzip behind the inflate engine seam: the zlib wrapper and its
// Adler-32 checked as zlib checks them, several times faster.
#pragma once

#include <memory>

#include "png/engines/inflate_engine.h"

struct inflate_state;

namespace kelvo {

class TIgzipInflateEngine final : public TInflateEngine {
public:
    TIgzipInflateEngine();
    ~TIgzipInflateEngine() override;
    TIgzipInflateEngine(const TIgzipInflateEngine&) = delete;
    TIgzipInflateEngine& operator=(const TIgzipInflateEngine&) = delete;

    std::int32_t Start() override;
    std::int32_t Inflate(TEngineIo& io) override;
    bool HoldsOutput() const override;

private:
    struct FreeState {
        void operator()(inflate_state* state) const noexcept;
    };
    std::unique_ptr<inflate_state, FreeState> state_;
    bool started_ = false;
    bool headerByteSeen_ = false;
};

}  // namespace kelvo
