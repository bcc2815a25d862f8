#include "png/row_deflater.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "png/engines/deflate_choice.h"
#include "png/engines/segment_deflater.h"

namespace kelvo {
namespace {

using Byte = std::uint8_t;

constexpr std::int32_t kDefaultBlockSize = 32768;
constexpr std::int32_t kBlockSizeLimit = 0x40000;

enum : Byte { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

void RewindOutput(TRowDeflater& ctx) {
    ctx.ZStream.next_out = ctx.OutBuffer;
    ctx.ZStream.avail_out = static_cast<uInt>(ctx.OutSize);
}

std::int32_t EmitBlock(TRowDeflater& ctx) {
    if (ctx.OnOutput == nullptr) return Z_STREAM_ERROR;  // a block with nowhere to go is lost
    return ctx.OnOutput(ctx);
}

// Copies compressed bytes from the segment workers into the blocks.
std::int32_t EmitBytes(TRowDeflater& ctx, const Byte* data, std::size_t size) {
    z_stream& z = ctx.ZStream;
    while (size > 0) {
        const std::size_t take = std::min<std::size_t>(size, z.avail_out);
        std::memcpy(z.next_out, data, take);
        z.next_out += take;
        z.avail_out -= static_cast<uInt>(take);
        data += take;
        size -= take;
        if (z.avail_out == 0) {
            const std::int32_t verdict = EmitBlock(ctx);
            if (verdict != 0) return verdict;
            RewindOutput(ctx);
        }
    }
    return 0;
}

// The filters read only raw bytes (x and b), never their own output, so every
// loop below is free of carried dependencies and vectorises.

void FilterSub(Byte* __restrict out, const Byte* __restrict x, std::size_t n, std::size_t bpp) {
    const std::size_t head = std::min(bpp, n);
    std::memcpy(out, x, head);
    for (std::size_t i = head; i < n; ++i) out[i] = static_cast<Byte>(x[i] - x[i - bpp]);
}

void FilterUp(Byte* __restrict out, const Byte* __restrict x, const Byte* __restrict b,
              std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<Byte>(x[i] - b[i]);
}

void FilterAverage(Byte* __restrict out, const Byte* __restrict x, const Byte* __restrict b,
                   std::size_t n, std::size_t bpp) {
    const std::size_t head = std::min(bpp, n);
    for (std::size_t i = 0; i < head; ++i) out[i] = static_cast<Byte>(x[i] - (b[i] >> 1));
    // (p & q) + ((p ^ q) >> 1) is the untruncated (p + q) div 2 in 8-bit lanes.
    for (std::size_t i = head; i < n; ++i) {
        const Byte p = x[i - bpp];
        const Byte q = b[i];
        out[i] = static_cast<Byte>(x[i] - ((p & q) + ((p ^ q) >> 1)));
    }
}

void FilterPaeth(Byte* __restrict out, const Byte* __restrict x, const Byte* __restrict b,
                 std::size_t n, std::size_t bpp) {
    const std::size_t head = std::min(bpp, n);
    for (std::size_t i = 0; i < head; ++i) out[i] = static_cast<Byte>(x[i] - b[i]);
    // Every difference fits 16 bits (|a + b - 2c| <= 510): twice the lanes of 32-bit ints.
    for (std::size_t i = head; i < n; ++i) {
        const std::int16_t a = x[i - bpp], up = b[i], c = b[i - bpp];
        // |p - a|, |p - b| and |p - c| for p = a + b - c.
        const std::int16_t da = up - c, db = a - c, dc = a + up - 2 * c;
        const std::int16_t pa = da < 0 ? -da : da, pb = db < 0 ? -db : db, pc = dc < 0 ? -dc : dc;
        const Byte second = pb <= pc ? b[i] : b[i - bpp];
        const Byte predictor = (pa <= pb && pa <= pc) ? x[i - bpp] : second;
        out[i] = static_cast<Byte>(x[i] - predictor);
    }
}

// Writes filter `type` of the current row into target[0..RowSize).
void BuildRow(const TRowDeflater& ctx, Byte type, Byte* target) {
    const std::size_t n = ctx.RowSize > 1 ? static_cast<std::size_t>(ctx.RowSize - 1) : 0;
    const std::size_t bpp = ctx.PixelBits > 8 ? static_cast<std::size_t>(ctx.PixelBits + 7) / 8 : 1;
    target[0] = type;
    Byte* out = target + 1;
    switch (type) {
        case kSub:
            FilterSub(out, ctx.CurRow, n, bpp);
            break;
        case kUp:
            FilterUp(out, ctx.CurRow, ctx.PrevRow, n);
            break;
        case kAverage:
            FilterAverage(out, ctx.CurRow, ctx.PrevRow, n, bpp);
            break;
        case kPaeth:
            FilterPaeth(out, ctx.CurRow, ctx.PrevRow, n, bpp);
            break;
        default:
            if (n > 0) std::memcpy(out, ctx.CurRow, n);
            break;
    }
}

// Counts every byte value of row into counts[256]. Filtered rows repeat values
// often, so four tables take turns: consecutive equal bytes then never wait for
// each other's increments.
// Rows up to this long are counted in one pass into the histogram alone:
// clearing and merging the spare counters below would cost more than the
// counting (a 1-bit A4 row is 311 bytes).
constexpr std::int64_t kShortRow = 1024;

void CountBytes(const Byte* row, std::int64_t length, std::int32_t* counts) {
    std::int32_t spare[3][256];
    std::memset(spare, 0, sizeof spare);
    std::fill_n(counts, 256, 0);
    std::int64_t i = 0;
    for (; i + 4 <= length; i += 4) {
        ++counts[row[i]];
        ++spare[0][row[i + 1]];
        ++spare[1][row[i + 2]];
        ++spare[2][row[i + 3]];
    }
    for (; i < length; ++i) ++counts[row[i]];
    for (int v = 0; v < 256; ++v) counts[v] += spare[0][v] + spare[1][v] + spare[2][v];
}

}  // namespace

TRowDeflater::TRowDeflater() = default;

TRowDeflater::~TRowDeflater() {
    RowDeflaterFree(*this);
}

std::int32_t RowDeflaterInit(TRowDeflater& ctx, std::int32_t level, std::int32_t size, int threads,
                             std::size_t segmentBytes, TCompressEngine engine) {
    if (size <= 0 || size >= kBlockSizeLimit) size = kDefaultBlockSize;
    RowDeflaterFree(ctx);
    ctx.OutBuffer = static_cast<Byte*>(std::malloc(static_cast<std::size_t>(size)));
    if (ctx.OutBuffer == nullptr) return -1;
    ctx.OutSize = size;
    RewindOutput(ctx);
    if (level < Z_DEFAULT_COMPRESSION || level > Z_BEST_COMPRESSION) return -1;
    const TDeflateChoice choice = ChooseDeflate(engine == TCompressEngine::Fast, level);
    if (threads > 1) {
        ctx.Segments = std::make_unique<TSegmentDeflater>(
            level, threads,
            [&ctx](const Byte* data, std::size_t count) { return EmitBytes(ctx, data, count); },
            segmentBytes > 0 ? segmentBytes : TSegmentDeflater::kDefaultSegmentBytes, choice);
        return 0;
    }
    ctx.Engine = MakeDeflateEngine(choice);
    if (!ctx.Engine || ctx.Engine->Start(true, nullptr, 0) != 0) {
        ctx.Engine.reset();
        return -1;
    }
    ctx.EngineStarted = true;
    return 0;
}

std::int32_t RowDeflaterWriteRow(TRowDeflater& ctx) {
    SelectRowFilter(ctx);
    return RowDeflaterFeed(ctx, ctx.OutRow, ctx.RowSize);
}

namespace {

// Runs the engine until it has taken everything (and flushed as asked),
// handing over every full block.
std::int32_t DriveEngine(TRowDeflater& ctx, const Byte* data, std::size_t count,
                         TDeflateFlush flush) {
    if (!ctx.Engine) return kEngineUnusable;
    if (!ctx.EngineStarted) {
        if (ctx.Engine->Start(true, nullptr, 0) != 0) return kEngineUnusable;
        ctx.EngineStarted = true;
    }
    z_stream& z = ctx.ZStream;
    TEngineIo io{data, count, z.next_out, z.avail_out};
    for (;;) {
        const std::int32_t status = ctx.Engine->Deflate(io, flush);
        z.next_out = io.out;
        z.avail_out = static_cast<uInt>(io.outLeft);
        if (status < 0) return status;
        // A full block leaves at once, so the engine always has room to write.
        if (z.avail_out == 0) {
            const std::int32_t verdict = EmitBlock(ctx);
            if (verdict != 0) return verdict;
            RewindOutput(ctx);
            io.out = z.next_out;
            io.outLeft = z.avail_out;
        }
        if (status == TDeflateEngine::kDone) return Z_OK;
    }
}

}  // namespace

std::int32_t RowDeflaterFeed(TRowDeflater& ctx, const std::uint8_t* data, std::int32_t count) {
    if (count < 0) return Z_STREAM_ERROR;
    if (ctx.Segments) return ctx.Segments->Write(data, static_cast<std::size_t>(count));
    return DriveEngine(ctx, data, static_cast<std::size_t>(count), TDeflateFlush::None);
}

std::int32_t RowDeflaterFinish(TRowDeflater& ctx) {
    z_stream& z = ctx.ZStream;
    std::int32_t verdict = 0;
    if (ctx.Segments) {
        verdict = ctx.Segments->Finish();
        if (verdict < 0) return -1;
        if (verdict != 0) return verdict;
    } else {
        verdict = DriveEngine(ctx, nullptr, 0, TDeflateFlush::Finish);
        // The next image starts a stream of its own, whatever became of this one.
        ctx.EngineStarted = false;
        if (verdict < 0) return -1;
        if (verdict != 0) return verdict;
    }
    if (z.avail_out < static_cast<uInt>(ctx.OutSize)) {
        verdict = EmitBlock(ctx);
        // The next image starts on an empty block, never behind the bytes just handed over.
        if (verdict == 0) RewindOutput(ctx);
    }
    return verdict;
}

void RowDeflaterFree(TRowDeflater& ctx) noexcept {
    ctx.Segments.reset();
    ctx.Engine.reset();
    ctx.EngineStarted = false;
    std::free(ctx.OutBuffer);
    ctx.OutBuffer = nullptr;
    ctx.OutSize = 0;
    ctx.ZStream.next_out = Z_NULL;
    ctx.ZStream.avail_out = 0;
}

void SelectRowFilter(TRowDeflater& ctx) {
    const int mode = ctx.FilterMode & 0xFF;
    if (mode == 1 || mode > 5) {
        BuildRow(ctx, kNone, ctx.OutRow);
        return;
    }
    if (mode >= 2) {
        BuildRow(ctx, static_cast<Byte>(mode - 1), ctx.TrialRow);
        std::swap(ctx.OutRow, ctx.TrialRow);
        return;
    }
    BuildRow(ctx, kNone, ctx.OutRow);
    std::int64_t best = ScoreFilteredRow(ctx, ctx.OutRow);
    if (best == -1) return;
    if (ctx.ImageBits == 4) return;
    // Palette and grey rows gain less from filtering; None must be beaten twice over.
    if (ctx.ImageBits == 1 || ctx.ImageBits == 8) best *= 2;
    for (Byte type : {kSub, kUp, kAverage, kPaeth}) {
        BuildRow(ctx, type, ctx.TrialRow);
        const std::int64_t score = ScoreFilteredRow(ctx, ctx.TrialRow);
        if (score == -1) {
            std::swap(ctx.OutRow, ctx.TrialRow);
            return;
        }
        if (score > best) {
            std::swap(ctx.OutRow, ctx.TrialRow);
            best = score;
        }
    }
}

std::int64_t ScoreFilteredRow(TRowDeflater& ctx, const std::uint8_t* row) {
    const std::int64_t length = std::max<std::int32_t>(ctx.RowSize, 0);
    std::int32_t* counts = ctx.Histogram;
    std::int64_t distinct = 0;
    std::int64_t t1 = 0, t2 = 0, t3 = 0;
    const auto rank = [&](std::int64_t count) {
        if (count >= t1) {
            t3 = t2;
            t2 = t1;
            t1 = count;
        } else if (count >= t2) {
            t3 = t2;
            t2 = count;
        } else if (count >= t3) {
            t3 = count;
        }
    };
    if (length <= kShortRow) {
        // The values met, in the order met: the ranking visits only them.
        Byte met[256];
        std::fill_n(counts, 256, 0);
        for (std::int64_t i = 0; i < length; ++i) {
            if (counts[row[i]]++ == 0) met[distinct++] = row[i];
        }
        for (std::int64_t k = 0; k < distinct; ++k) rank(counts[met[k]]);
    } else {
        CountBytes(row, length, counts);
        for (int value = 0; value < 256; ++value) {
            if (counts[value] == 0) continue;
            ++distinct;
            rank(counts[value]);
        }
    }
    if (distinct <= 8) return -1;
    if (t1 * 100 / length >= 90) return -1;

    const long double l = static_cast<long double>(length);
    const long double d = static_cast<long double>(distinct);
    long double score;
    if (ctx.PixelBits >= 8) {
        score = l / 1.5L / d * 1000.0L + static_cast<long double>(t1 + t2 + t3) / l * 1000.0L;
    } else {
        score = l / 1.5L / d * 1500.0L + static_cast<long double>(t1 + t2) / l * 1000.0L;
    }
    return static_cast<std::int64_t>(score);
}

}  // namespace kelvo
