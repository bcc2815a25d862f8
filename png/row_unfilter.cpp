/*
 * Reverses the PNG row filters in place. UnfilterRow handles None and Up itself and rejects
 * unknown types. Sub, Average and Paeth go to scalar loops or, on SSE2 builds with a row of whole
 * 3-, 4-, 6- or 8-byte pixels, to SIMD loops templated on that width. The SIMD loops carry the
 * left pixel, and for Paeth the upper-left one, in 16-bit lanes, so each pixel waits on the one
 * before it. In both paths the first pixel's left and upper-left neighbours count as zero.
 */
#include "png/row_unfilter.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvo {
namespace {

using Byte = std::uint8_t;

enum : Byte { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// Up has no carried dependency and vectorises; the others depend on the byte
// one pixel to the left, so pixels of 3 or more bytes go through SIMD lanes one
// pixel at a time, and narrower ones stay scalar.

void UnfilterUp(Byte* __restrict x, const Byte* __restrict b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<Byte>(x[i] + b[i]);
}

// The first bpp bytes have a zero left neighbour and stay as they are; after that each byte adds
// the already unfiltered byte bpp back, so the loop must run forward.
void SubScalar(Byte* x, std::size_t n, std::size_t bpp) {
    for (std::size_t i = bpp; i < n; ++i) x[i] = static_cast<Byte>(x[i] + x[i - bpp]);
}

void AverageScalar(Byte* __restrict x, const Byte* __restrict b, std::size_t n, std::size_t bpp) {
    // head is the first pixel, cut to n when the row is shorter than one pixel, so the second loop
    // never reads before x.
    const std::size_t head = bpp < n ? bpp : n;
    for (std::size_t i = 0; i < head; ++i) x[i] = static_cast<Byte>(x[i] + (b[i] >> 1));
    // The sum is taken unsigned, so 200 + 101 = 301 halves to 150 before the modulo-256 cast, and
    // a filtered 10 becomes 160.
    for (std::size_t i = head; i < n; ++i)
        x[i] = static_cast<Byte>(x[i] + ((unsigned{x[i - bpp]} + b[i]) >> 1));
}

void PaethScalar(Byte* __restrict x, const Byte* __restrict b, std::size_t n, std::size_t bpp) {
    const std::size_t head = bpp < n ? bpp : n;
    // With left and upper-left both zero, Paeth picks the byte above, so the first pixel adds b[i]
    // alone.
    for (std::size_t i = 0; i < head; ++i) x[i] = static_cast<Byte>(x[i] + b[i]);
    for (std::size_t i = head; i < n; ++i) {
        const int a = x[i - bpp];
        const int up = b[i];
        const int c = b[i - bpp];
        // |p - a|, |p - b| and |p - c| for p = a + b - c.
        const int pa = std::abs(up - c);
        const int pb = std::abs(a - c);
        const int pc = std::abs(a + up - 2 * c);
        // Ties go to a, then to the byte above, then to c: for a = 10, up = 20, c = 15 the
        // distances are pa = 5, pb = 5, pc = 0, so c wins.
        const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? up : c);
        x[i] = static_cast<Byte>(x[i] + predictor);
    }
}

#if defined(__SSE2__)

// A pixel of BPP bytes composed in a register from whole loads: a partial
// copy through memory would stall on every pixel of the carried chain.
template <std::size_t BPP>
std::uint64_t PixelBits(const Byte* p) {
    // Only BPP bytes are read from p, so a pixel at the row's end never reads past it; on these
    // little-endian targets the first byte lands lowest.
    std::uint32_t low = 0;
    std::uint16_t pair = 0;
    std::uint64_t whole = 0;
    if constexpr (BPP == 3) {
        std::memcpy(&pair, p, 2);
        return pair | std::uint64_t{p[2]} << 16;
    } else if constexpr (BPP == 4) {
        std::memcpy(&low, p, 4);
        return low;
    } else if constexpr (BPP == 6) {
        std::memcpy(&low, p, 4);
        std::memcpy(&pair, p + 4, 2);
        return low | std::uint64_t{pair} << 32;
    } else {
        std::memcpy(&whole, p, 8);
        return whole;
    }
}

// One pixel widened to 16-bit lanes, and back.
template <std::size_t BPP>
__m128i LoadPixel(const Byte* p) {
    // Zero-extends the bytes to 16-bit lanes, so sums up to 510 and differences down to -255 fit
    // without wrapping.
    return _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(PixelBits<BPP>(p))),
                             _mm_setzero_si128());
}

template <std::size_t BPP>
void StorePixel(Byte* p, __m128i lanes) {
    // After Low8 every lane holds 0 to 255, so the saturating pack keeps each one exact; only BPP
    // bytes are written back.
    const auto v = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(lanes, lanes)));
    std::memcpy(p, &v, BPP);
}

inline __m128i Low8(__m128i v) {
    return _mm_and_si128(v, _mm_set1_epi16(0xFF));
}

inline __m128i Abs16(__m128i v) {
    // Lane-wise absolute value as max(v, -v), exact over the -510 to 510 that the Paeth sums
    // reach.
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

template <std::size_t BPP>
void SubSimd(Byte* x, std::size_t n) {
    // a is the previous unfiltered pixel, zero before the first, as in the scalar loop that leaves
    // the first bpp bytes alone.
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i + BPP <= n; i += BPP) {
        a = Low8(_mm_add_epi16(LoadPixel<BPP>(x + i), a));
        StorePixel<BPP>(x + i, a);
    }
}

template <std::size_t BPP>
void AverageSimd(Byte* __restrict x, const Byte* __restrict b, std::size_t n) {
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i + BPP <= n; i += BPP) {
        const __m128i average = _mm_srli_epi16(_mm_add_epi16(a, LoadPixel<BPP>(b + i)), 1);
        a = Low8(_mm_add_epi16(LoadPixel<BPP>(x + i), average));
        StorePixel<BPP>(x + i, a);
    }
}

template <std::size_t BPP>
void PaethSimd(Byte* __restrict x, const Byte* __restrict b, std::size_t n) {
    __m128i a = _mm_setzero_si128();
    __m128i c = _mm_setzero_si128();
    for (std::size_t i = 0; i + BPP <= n; i += BPP) {
        const __m128i up = LoadPixel<BPP>(b + i);
        const __m128i toA = _mm_sub_epi16(up, c);  // p - a
        const __m128i toB = _mm_sub_epi16(a, c);   // p - b
        const __m128i pa = Abs16(toA);
        const __m128i pb = Abs16(toB);
        // (up - c) + (a - c) is a + up - 2c, which is p - c.
        const __m128i pc = Abs16(_mm_add_epi16(toA, toB));
        const __m128i least = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
        // Same tie order as the scalar loop: a when pa is least, else up when pb is, else c.
        const __m128i predictor =
            Select(_mm_cmpeq_epi16(pa, least), a, Select(_mm_cmpeq_epi16(pb, least), up, c));
        a = Low8(_mm_add_epi16(LoadPixel<BPP>(x + i), predictor));
        StorePixel<BPP>(x + i, a);
        // This row's upper pixel becomes the next pixel's upper-left.
        c = up;
    }
}

template <std::size_t BPP>
void UnfilterWide(Byte type, Byte* x, const Byte* b, std::size_t n) {
    switch (type) {
        case kSub:
            SubSimd<BPP>(x, n);
            break;
        case kAverage:
            AverageSimd<BPP>(x, b, n);
            break;
        default:
            PaethSimd<BPP>(x, b, n);
            break;
    }
}

#endif

}  // namespace

bool UnfilterRow(std::uint8_t filterType, std::uint8_t* data, const std::uint8_t* prior,
                 std::size_t count, std::size_t bpp) {
    switch (filterType) {
        case kNone:
            return true;
        case kUp:
            UnfilterUp(data, prior, count);
            return true;
        case kSub:
        case kAverage:
        case kPaeth:
            break;
        default:
            return false;
    }
#if defined(__SSE2__)
    // Rows of whole wide pixels only; anything else takes the scalar loops.
    if (count % bpp == 0) {
        // Widths other than 3, 4, 6 and 8, including 1 and 2, fall through to the scalar loops.
        switch (bpp) {
            case 3:
                UnfilterWide<3>(filterType, data, prior, count);
                return true;
            case 4:
                UnfilterWide<4>(filterType, data, prior, count);
                return true;
            case 6:
                UnfilterWide<6>(filterType, data, prior, count);
                return true;
            case 8:
                UnfilterWide<8>(filterType, data, prior, count);
                return true;
            default:
                break;
        }
    }
#endif
    switch (filterType) {
        case kSub:
            SubScalar(data, count, bpp);
            break;
        case kAverage:
            AverageScalar(data, prior, count, bpp);
            break;
        default:
            PaethScalar(data, prior, count, bpp);
            break;
    }
    return true;
}

}  // namespace kelvo
