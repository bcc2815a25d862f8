#include "png/channel_swap.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KELVO_SWAP_SSSE3 1
#endif

namespace kelvo {

namespace {

void SwapScalar(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) {
        out[3 * i] = in[3 * i + 2];
        out[3 * i + 1] = in[3 * i + 1];
        out[3 * i + 2] = in[3 * i];
    }
}

#ifdef KELVO_SWAP_SSSE3
// Five pixels per shuffle; the sixteenth byte written is the next pixel's
// first, rewritten by the next step, so the loop stops while a sixth pixel
// remains and leaves the rest to the plain loop.
__attribute__((target("ssse3"))) void SwapSsse3(const std::uint8_t* in, std::uint8_t* out,
                                                std::size_t pixels) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    std::size_t i = 0;
    for (; i + 6 <= pixels; i += 5) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i), _mm_shuffle_epi8(v, order));
    }
    SwapScalar(in + 3 * i, out + 3 * i, pixels - i);
}
#endif

}  // namespace

void SwapRedBlue24(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) {
#ifdef KELVO_SWAP_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) return SwapSsse3(in, out, pixels);
#endif
    SwapScalar(in, out, pixels);
}

}  // namespace kelvo
