/*
 * Tests a PNG row filter and row-by-row deflate stream against an independent PNG filter reference
 * and against plain zlib. RowSetup lays one row's buffers out the way a writer does and points a
 * TRowDeflater at them, so the tests can check ScoreFilteredRow, the fixed filter modes and the
 * adaptive choice made by SelectRowFilter. The stream tests follow the order RowDeflaterInit,
 * RowDeflaterWriteRow for each row, RowDeflaterFinish, and then RowDeflaterFree. WriteRows
 * exchanges CurRow and PrevRow after each row, so each row is filtered against the one before it.
 * Each finished block reaches Sink::Take through OnOutput, and Inflate checks that the joined
 * blocks give back exactly the filtered rows that were sent.
 */
#include "png/row_deflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace kelvo {
namespace {

using Byte = std::uint8_t;
using Bytes = std::vector<Byte>;

// ---- Independent reference: the PNG standard's filters and reconstruction ----

int PaethPredictor(int a, int b, int c) {
    // p is the estimate a + b - c, and the neighbour nearest to p wins. Ties prefer a, then b,
    // then c, and that order must hold to match the reference. For example, a=10, b=20, c=15 gives
    // p=15 with pa=5, pb=5 and pc=0, so c is chosen.
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    if (pb <= pc) return b;
    return c;
}

// The filtered row, filter-type byte first.
Bytes ReferenceFilter(int type, const Bytes& raw, const Bytes& prior, int bpp) {
    // The type byte comes first, so the result is raw.size()+1 bytes long. prior must hold at
    // least raw.size() bytes.
    Bytes row{static_cast<Byte>(type)};
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // For the first bpp bytes there is no left neighbour, so a and c are 0.
        const int a = i >= static_cast<std::size_t>(bpp) ? raw[i - bpp] : 0;
        const int b = prior[i];
        const int c = i >= static_cast<std::size_t>(bpp) ? prior[i - bpp] : 0;
        int predictor = 0;
        if (type == 1) predictor = a;
        if (type == 2) predictor = b;
        // The sum is taken in int, so 255+255 cannot wrap before the floor division.
        if (type == 3) predictor = (a + b) / 2;
        if (type == 4) predictor = PaethPredictor(a, b, c);
        // The byte cast makes the subtraction wrap modulo 256.
        row.push_back(static_cast<Byte>(raw[i] - predictor));
    }
    return row;
}

// Undoes ReferenceFilter. Here a comes from bytes already rebuilt, not from filtered ones, so the
// loop must run left to right.
Bytes Unfilter(const Bytes& filtered, const Bytes& prior, int bpp) {
    const int type = filtered.at(0);
    Bytes raw(filtered.size() - 1);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const int a = i >= static_cast<std::size_t>(bpp) ? raw[i - bpp] : 0;
        const int b = prior[i];
        const int c = i >= static_cast<std::size_t>(bpp) ? prior[i - bpp] : 0;
        int predictor = 0;
        if (type == 1) predictor = a;
        if (type == 2) predictor = b;
        if (type == 3) predictor = (a + b) / 2;
        if (type == 4) predictor = PaethPredictor(a, b, c);
        // The sum wraps modulo 256, which undoes the wrapping subtraction of the filter.
        raw[i] = static_cast<Byte>(filtered[i + 1] + predictor);
    }
    return raw;
}

int BytesPerPixel(int pixelBits) {
    // Sub-byte formats round up to one byte. For example, 1 bit gives 1, 15 gives 2, 24 gives 3
    // and 48 gives 6.
    return std::max(1, (pixelBits + 7) / 8);
}

// Fixed seeds make every case reproducible.
Bytes RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes bytes(count);
    for (auto& b : bytes) b = static_cast<Byte>(rng());
    return bytes;
}

// ---- A compressor with row buffers laid out as a writer lays them out ----

constexpr Byte kUntouched = 0xEE;

// Row buffers carry 8 spare bytes. out and trial start filled with kUntouched so a test can see
// which bytes were written. d keeps raw pointers into these vectors, so d is valid only while this
// object lives, and a copy would still point into the original's buffers.
struct RowSetup {
    RowSetup(const Bytes& raw, const Bytes& prior, int pixelBits, int mode, int imageBits)
        : cur(raw.size() + 8),
          prev(raw.size() + 8),
          out(raw.size() + 9, kUntouched),
          trial(raw.size() + 9, kUntouched) {
        std::copy(raw.begin(), raw.end(), cur.begin());
        std::copy(prior.begin(), prior.end(), prev.begin());
        // RowSize counts the type byte, so 30 raw bytes give 31.
        d.RowSize = static_cast<std::int32_t>(raw.size() + 1);
        d.CurRow = cur.data();
        d.PrevRow = prev.data();
        d.OutRow = out.data();
        d.TrialRow = trial.data();
        d.Histogram = histogram.data();
        d.PixelBits = pixelBits;
        d.FilterMode = mode;
        d.ImageBits = imageBits;
    }

    // This reads through d.OutRow rather than out, because taking a row may exchange the OutRow
    // and TrialRow pointers.
    Bytes Chosen() const { return Bytes(d.OutRow, d.OutRow + d.RowSize); }
    Bytes Trial() const { return Bytes(d.TrialRow, d.TrialRow + d.RowSize); }
    // All bytes still holding kUntouched means no trial filter was written.
    bool TrialUntouched() const {
        return std::all_of(trial.begin(), trial.end(), [](Byte b) { return b == kUntouched; });
    }
    // The row passed in must be RowSize bytes long, type byte included. Scoring also fills the
    // histogram that d.Histogram points to; a higher score is better.
    std::int64_t Score(const Bytes& row) { return ScoreFilteredRow(d, row.data()); }

    Bytes cur, prev, out, trial;
    // Zeroed, with one counter for each byte value.
    std::array<std::int32_t, 256> histogram{};
    TRowDeflater d;
};

// ---- Row score ----

// A row in which value k occurs counts[k] times, spread out.
Bytes RowWithCounts(const std::vector<int>& counts) {
    Bytes row;
    // Value k is stored as k*5, so counts[1] lands in histogram[5]. Up to 51 values fit in a byte.
    for (std::size_t k = 0; k < counts.size(); ++k) row.insert(row.end(), counts[k], Byte(k * 5));
    std::shuffle(row.begin(), row.end(), std::mt19937(7));
    return row;
}

// The listed counts come first, then the rest of total is split over the filler values, with
// earlier fillers taking one extra. For example, Counts({40,30,20}, 47, 301) leaves 211, so 23
// fillers get 5 and 24 get 4.
std::vector<int> Counts(std::initializer_list<int> top, int fillers, int total) {
    std::vector<int> counts(top);
    const int rest = total - std::accumulate(counts.begin(), counts.end(), 0);
    // The bool comparison adds 1 for the first rest % fillers fillers.
    for (int k = 0; k < fillers; ++k) counts.push_back(rest / fillers + (k < rest % fillers));
    return counts;
}

struct ScoreCase {
    const char* name;
    int pixelBits;
    std::vector<int> counts;
    std::int64_t expected;
};

// L is the row length and D the number of distinct values. An expected score of -1 marks rows the
// scorer refuses: eight distinct values (8 fillers of 10) or one value making 90 % of 100 bytes.
// Nine values, or 90 of 101 bytes, still get a score.
TEST(RowScore, FollowsTheHistogramRules) {
    const ScoreCase cases[] = {
        // L = 301, D = 50, t = 40, 30, 20: 4013.33 + 299.00
        {"24-bit row", 24, Counts({40, 30, 20}, 47, 301), 4312},
        // L = 3001, D = 50, t = 400, 300, 200: 40013.33 + 299.90; counted in four lanes
        {"long 24-bit row", 24, Counts({400, 300, 200}, 47, 3001), 40313},
        // L = 101, D = 20, t = 30, 20: 5050.00 + 495.05; the third count plays no part
        {"1-bit row", 1, Counts({30, 20, 19}, 17, 101), 5545},
        {"eight distinct values", 8, Counts({}, 8, 80), -1},
        {"nine distinct values", 8, {12, 10, 10, 10, 10, 10, 10, 10, 8}, 7022},
        {"one value makes 90 %", 24, Counts({90}, 9, 100), -1},
        {"one value makes 89.1 %", 24, Counts({90}, 11, 101), 6522},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes row = RowWithCounts(c.counts);
        // The zero raw and prior rows only set RowSize to row.size(), so the score depends on row
        // alone.
        RowSetup s(Bytes(row.size() - 1), Bytes(row.size() - 1), c.pixelBits, 0, 24);
        EXPECT_EQ(s.Score(row), c.expected);
        // This checks that the scorer filled the histogram it was given: value 5 is counts[1].
        EXPECT_EQ(s.histogram[5], c.counts[1]);
    }
}

// ---- Fixed filters against the reference ----

struct FilterCase {
    int pixelBits;
    std::size_t rawBytes;
    // True gives an all-zero previous row, as the first row of a pass sees.
    bool zeroPrior;
};

// Mode m forces PNG filter type m-1. The cases include an empty row and rows shorter than bpp,
// where a and c are always 0.
TEST(RowFilters, FixedModesMatchThePngFiltersAndReconstruct) {
    const FilterCase cases[] = {
        {1, 13, false},  {4, 9, false},   {8, 31, false}, {8, 1, false},   {16, 2, false},
        {16, 50, false}, {24, 2, false},  {24, 3, false}, {24, 96, false}, {32, 64, true},
        {32, 64, false}, {48, 36, false}, {24, 0, false}, {8, 40, true},
    };
    unsigned seed = 1;
    for (const auto& c : cases) {
        const Bytes raw = RandomBytes(c.rawBytes, seed++);
        // The seed advances for each buffer so raw and prior differ.
        const Bytes prior = c.zeroPrior ? Bytes(c.rawBytes) : RandomBytes(c.rawBytes, seed++);
        const int bpp = BytesPerPixel(c.pixelBits);
        for (int mode = 1; mode <= 5; ++mode) {
            SCOPED_TRACE(::testing::Message() << "bits " << c.pixelBits << ", bytes " << c.rawBytes
                                              << ", mode " << mode);
            RowSetup s(raw, prior, c.pixelBits, mode, 24);
            SelectRowFilter(s.d);
            EXPECT_EQ(s.Chosen(), ReferenceFilter(mode - 1, raw, prior, bpp));
            // The chosen row must also reconstruct the raw row.
            EXPECT_EQ(Unfilter(s.Chosen(), prior, bpp), raw);
            // Taking a row exchanges the two buffers; nothing else is ever written to.
            EXPECT_TRUE(s.d.OutRow == s.out.data() || s.d.OutRow == s.trial.data());
            EXPECT_NE(s.d.OutRow, s.d.TrialRow);
        }
    }
}

// Over a zero previous row, Up (mode 3) gives the raw bytes with type 2. Paeth then always picks a
// (p equals a, so pa is 0), so Sub and Paeth differ only in the type byte.
TEST(RowFilters, FirstRowOfAPassSeesAZeroPreviousRow) {
    const Bytes raw = RandomBytes(30, 99);
    const Bytes zero(30);
    RowSetup up(raw, zero, 24, 3, 24);
    SelectRowFilter(up.d);
    Bytes typed{2};
    typed.insert(typed.end(), raw.begin(), raw.end());
    EXPECT_EQ(up.Chosen(), typed);

    RowSetup sub(raw, zero, 24, 2, 24), paeth(raw, zero, 24, 5, 24);
    SelectRowFilter(sub.d);
    SelectRowFilter(paeth.d);
    Bytes subBytes = sub.Chosen(), paethBytes = paeth.Chosen();
    EXPECT_EQ(subBytes[0], 1);
    EXPECT_EQ(paethBytes[0], 4);
    subBytes[0] = paethBytes[0] = 0;
    EXPECT_EQ(subBytes, paethBytes);
}

// The low byte 1 to 5 forces type low-1, while 6, 7 and 255 give None. For example, -256+3 has low
// byte 3 and so gives Up (type 2). The row is 8-bit, so bpp is 1.
TEST(RowFilters, OnlyTheLowByteOfTheModeCounts) {
    const Bytes raw = RandomBytes(40, 5);
    const Bytes prior = RandomBytes(40, 6);
    const std::pair<std::int32_t, int> cases[] = {
        {1, 0}, {6, 0}, {7, 0}, {255, 0}, {0x102, 1}, {0x105, 4}, {0x1FF, 0}, {-256 + 3, 2},
    };
    for (const auto& [mode, type] : cases) {
        SCOPED_TRACE(mode);
        RowSetup s(raw, prior, 8, mode, 24);
        SelectRowFilter(s.d);
        EXPECT_EQ(s.Chosen(), ReferenceFilter(type, raw, prior, 1));
    }
}

// ---- Adaptive choice ----

Bytes Ramp(std::size_t count, int step) {
    Bytes row(count);
    // i * step wraps modulo 256.
    for (std::size_t i = 0; i < count; ++i) row[i] = static_cast<Byte>(i * step);
    return row;
}

// In adaptive mode 0 these rows keep None. OutRow still points at out, and trial is never written.
// The zero prior in the expected row only fills the argument, because None ignores it.
TEST(AdaptiveFilter, RowsThatCompressAnywayStayUnfilteredWithoutTrials) {
    Bytes fewValues(60);
    // Seven values plus the type byte 0 make eight distinct values, which the scorer refuses.
    for (std::size_t i = 0; i < fewValues.size(); ++i) fewValues[i] = Byte(10 + 10 * (i % 7));
    Bytes mostlyZero(199);
    // 14 nonzero bytes among 199, plus type byte 0, leave 186 zeros of 200 bytes, which is 93 %.
    // i*13 reaches at most 169.
    for (int i = 0; i < 14; ++i) mostlyZero[i * 13] = Byte(100 + i);
    const struct {
        const char* name;
        Bytes raw;
        int pixelBits;
        int imageBits;
    } cases[] = {
        {"seven values and the type byte", fewValues, 8, 8},
        {"one value makes over 90 %", mostlyZero, 24, 24},
        {"4-bit image", Ramp(80, 3), 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowSetup s(c.raw, RandomBytes(c.raw.size(), 3), c.pixelBits, 0, c.imageBits);
        SelectRowFilter(s.d);
        EXPECT_EQ(s.d.OutRow, s.out.data());
        EXPECT_EQ(s.Chosen(), ReferenceFilter(0, c.raw, Bytes(c.raw.size()), 1));
        EXPECT_TRUE(s.TrialUntouched());
    }
}

// The Sub row is type 1, a first byte 0 and then all 3s. That is three values, so Sub is taken
// even for the 8-bit image where the twice-as-high rule would otherwise keep None. After the
// exchange, TrialRow holds the None row that was built first.
TEST(AdaptiveFilter, TrialWithFewValuesIsTakenAndEndsTheSearch) {
    // Sub turns a grey ramp into a constant; Up, Average and Paeth are never built.
    const Bytes raw = Ramp(200, 3);
    for (int imageBits : {8, 24}) {
        SCOPED_TRACE(imageBits);
        RowSetup s(raw, RandomBytes(200, 11), 8, 0, imageBits);
        SelectRowFilter(s.d);
        // prev is 8 bytes longer than raw, but the reference reads only its first raw.size()
        // bytes.
        EXPECT_EQ(s.Chosen(), ReferenceFilter(1, raw, s.prev, 1));
        EXPECT_EQ(s.Trial(), ReferenceFilter(0, raw, s.prev, 1));
    }
}

// The checks below show that the winner has the highest score, and a tie keeps the earlier type in
// the order None, Sub, Up, Average, Paeth.
TEST(AdaptiveFilter, EqualScoresKeepTheEarlierFilter) {
    std::mt19937 rng(21);
    // None and Up tie over a zero previous row when the row holds neither 0 nor 2.
    Bytes tenValues(120);
    // Values are 10 to 100. With a zero prior, Up equals None except for its type byte, and
    // neither 0 nor 2 occurs elsewhere, so their histograms match up to relabelling.
    for (auto& b : tenValues) b = Byte(10 * (1 + rng() % 10));
    // Sub and Paeth tie over a zero previous row when the steps hold neither 1 nor 4.
    Bytes steps(150);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Each byte adds 5 to 16 to the byte three back, so Sub yields bytes of 5 to 16. Paeth
        // equals Sub over a zero prior, and type bytes 1 and 4 stay unique.
        steps[i] = Byte((i >= 3 ? steps[i - 3] : 0) + 5 + rng() % 12);
    }
    const struct {
        const char* name;
        Bytes raw;
        int winner;
        int tied;
    } cases[] = {{"None and Up", tenValues, 0, 2}, {"Sub and Paeth", steps, 1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes zero(c.raw.size());
        RowSetup s(c.raw, zero, 24, 0, 24);
        std::array<std::int64_t, 5> scores{};
        for (int type = 0; type < 5; ++type) {
            scores[type] = s.Score(ReferenceFilter(type, c.raw, zero, 3));
        }
        // These are ASSERTs on the data itself: failing here means the generated row no longer
        // sets up the tie.
        ASSERT_EQ(scores[c.winner], scores[c.tied]);
        ASSERT_EQ(*std::max_element(scores.begin(), scores.end()), scores[c.winner]);
        SelectRowFilter(s.d);
        EXPECT_EQ(s.Chosen(), ReferenceFilter(c.winner, c.raw, zero, 3));
    }
}

// For 8-bit and 1-bit images None is kept, because Sub scores less than twice as high. For 24-bit
// and 32-bit images the higher-scoring Sub is taken.
TEST(AdaptiveFilter, PaletteAndGreyRowsKeepNoneUnlessAFilterScoresTwiceAsHigh) {
    // A walk by steps of 1 to 12 within 41 levels: Sub scores higher than None, but
    // less than twice as high.
    Bytes raw(120);
    std::mt19937 rng(4);
    int level = 120;
    for (auto& b : raw) {
        const int step = 1 + static_cast<int>(rng() % 12);
        const int sign = rng() % 2 ? 1 : -1;
        level +=
            (level + sign * step < 100 || level + sign * step > 140) ? -sign * step : sign * step;
        b = Byte(level);
    }
    const Bytes zero(raw.size());
    RowSetup probe(raw, zero, 8, 0, 8);
    const std::int64_t none = probe.Score(ReferenceFilter(0, raw, zero, 1));
    const std::int64_t sub = probe.Score(ReferenceFilter(1, raw, zero, 1));
    ASSERT_GT(sub, none);
    ASSERT_LT(sub, 2 * none);
    for (const auto& [imageBits, type] : {std::pair{8, 0}, {1, 0}, {24, 1}, {32, 1}}) {
        SCOPED_TRACE(imageBits);
        RowSetup s(raw, zero, 8, 0, imageBits);
        SelectRowFilter(s.d);
        EXPECT_EQ(s.Chosen()[0], type);
    }
}

// ---- The stream ----

TEST(RowDeflater, BlockSizeOutsideItsRangeFallsBackTo32K) {
    // Sizes up to 0, and 262144 and up, fall back to 32768, while 1 to 262143 are kept. avail_out
    // equal to the size shows Init points the stream at the whole output buffer.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 32768},      {-1, 32768},      {std::numeric_limits<std::int32_t>::min(), 32768},
        {262144, 32768}, {1 << 30, 32768}, {1, 1},
        {256, 256},      {262143, 262143},
    };
    for (const auto& [size, used] : cases) {
        SCOPED_TRACE(size);
        TRowDeflater d;
        // Level -1 is zlib's default level.
        ASSERT_EQ(RowDeflaterInit(d, -1, size), 0);
        EXPECT_EQ(d.OutSize, used);
        EXPECT_EQ(d.ZStream.avail_out, static_cast<uInt>(used));
    }
}

// Collects every block the compressor hands over; answers `verdict` from block `failAt` on.
struct Sink {
    std::vector<Bytes> blocks;
    int calls = 0;
    int failAt = -1;
    std::int32_t verdict = 0;
    bool raise = false;

    // Owner must point at a Sink. Only the filled part of the buffer, OutSize - avail_out, is a
    // block.
    static std::int32_t Take(TRowDeflater& d) {
        auto& sink = *static_cast<Sink*>(d.Owner);
        ++sink.calls;
        // calls is counted first, so failAt 0 refuses the first call and failAt 2 refuses the
        // third.
        if (sink.failAt >= 0 && sink.calls > sink.failAt) {
            if (sink.raise) throw std::runtime_error("disk full");
            return sink.verdict;
        }
        // The block is copied here because the buffer is reused for the next block.
        sink.blocks.emplace_back(d.OutBuffer, d.OutBuffer + d.OutSize - d.ZStream.avail_out);
        return 0;
    }
};

// A photo-like 24-bit picture: gradients, texture and a flat band.
std::vector<Bytes> PictureRows(int width, int height) {
    std::mt19937 rng(1234);
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y) {
        Bytes row(width * 3);
        for (int x = 0; x < width; ++x) {
            // Rows with y % 16 of 0 to 2 are a flat band of value 40.
            const bool flat = y % 16 < 3;
            row[x * 3] = Byte(flat ? 40 : x + y / 2 + rng() % 6);
            row[x * 3 + 1] = Byte(flat ? 40 : 2 * y + rng() % 3);
            row[x * 3 + 2] = Byte(flat ? 40 : (x * y) / 64 + rng() % 40);
        }
        rows.push_back(row);
    }
    return rows;
}

// Writes the rows as one pass the way the writer does; returns the first failing status.
std::int32_t WriteRows(TRowDeflater& d, const std::vector<Bytes>& rows, std::vector<Bytes>* sent) {
    const std::size_t rawBytes = rows.at(0).size();
    // prev starts at zero, so the first row sees a zero previous row.
    Bytes cur(rawBytes + 8), prev(rawBytes + 8, 0), out(rawBytes + 9), trial(rawBytes + 9);
    std::array<std::int32_t, 256> histogram{};
    d.RowSize = static_cast<std::int32_t>(rawBytes + 1);
    d.CurRow = cur.data();
    d.PrevRow = prev.data();
    d.OutRow = out.data();
    d.TrialRow = trial.data();
    d.Histogram = histogram.data();
    for (const Bytes& row : rows) {
        std::copy(row.begin(), row.end(), d.CurRow);
        const std::int32_t status = RowDeflaterWriteRow(d);
        if (status != 0) return status;
        // The row is copied now, because later rows reuse and exchange the buffers.
        if (sent) sent->emplace_back(d.OutRow, d.OutRow + d.RowSize);
        // This row becomes the prior, and its old buffer takes the next row.
        std::swap(d.CurRow, d.PrevRow);
    }
    return 0;
}

// Inflates with plain zlib; fails on a stream that is incomplete or has bytes after its end.
Bytes Inflate(const Bytes& stream) {
    // Zeroing leaves zalloc, zfree and opaque null, so zlib uses its own allocator.
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    Bytes out;
    Byte chunk[4096];
    z.next_in = const_cast<Byte*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int status = Z_OK;
    // A truncated stream makes inflate stop with Z_BUF_ERROR, which then fails the Z_STREAM_END
    // check.
    while (status == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    }
    EXPECT_EQ(status, Z_STREAM_END);
    // Input left over means there were bytes after the stream's end.
    EXPECT_EQ(z.avail_in, 0u);
    inflateEnd(&z);
    return out;
}

Bytes Joined(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The parameters are block size, level, filter mode and engine.
class RowStream : public ::testing::TestWithParam<std::tuple<int, int, int, TCompressEngine>> {};

TEST_P(RowStream, BlocksInflateToTheFilteredRows) {
    const auto [blockSize, level, mode, engine] = GetParam();
    const std::vector<Bytes> rows = PictureRows(160, 90);
    Sink sink;
    TRowDeflater d;
    d.Owner = &sink;
    d.OnOutput = Sink::Take;
    d.PixelBits = 24;
    d.ImageBits = 24;
    d.FilterMode = mode;
    ASSERT_EQ(RowDeflaterInit(d, level, blockSize, 1, 0, engine), 0);
    std::vector<Bytes> sent;
    ASSERT_EQ(WriteRows(d, rows, &sent), 0);
    ASSERT_EQ(RowDeflaterFinish(d), 0);
    RowDeflaterFree(d);

    ASSERT_FALSE(sink.blocks.empty());
    // Every block but the last is exactly blockSize, and the last holds 1 to blockSize bytes.
    for (std::size_t i = 0; i + 1 < sink.blocks.size(); ++i) {
        EXPECT_EQ(sink.blocks[i].size(), static_cast<std::size_t>(blockSize)) << "block " << i;
    }
    EXPECT_GE(sink.blocks.back().size(), 1u);
    EXPECT_LE(sink.blocks.back().size(), static_cast<std::size_t>(blockSize));

    const Bytes inflated = Inflate(Joined(sink.blocks));
    ASSERT_EQ(inflated, Joined(sent));
    // Each inflated row reconstructs its raw row; fixed modes match the reference filter.
    Bytes prior(rows[0].size(), 0);
    std::array<int, 5> used{};
    for (std::size_t y = 0; y < rows.size(); ++y) {
        const Bytes filtered(sent[y]);
        // at() throws if a type byte is above 4.
        ++used.at(filtered[0]);
        EXPECT_EQ(Unfilter(filtered, prior, 3), rows[y]) << "row " << y;
        if (mode != 0) {
            EXPECT_EQ(filtered, ReferenceFilter(mode - 1, rows[y], prior, 3));
        }
        prior = rows[y];
    }
    if (mode == 0) {
        // The adaptive choice must use at least two filter types over the picture.
        EXPECT_GE(std::count_if(used.begin(), used.end(), [](int n) { return n; }), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SizesLevelsModes, RowStream,
    ::testing::Combine(::testing::Values(256, 1000, 32768), ::testing::Values(-1, 0, 1, 9),
                       ::testing::Values(0, 1, 5),
                       ::testing::Values(TCompressEngine::Zlib, TCompressEngine::Fast)));

// The zlib engine is a plain deflateInit at the level fed row by row into
// blocks of the set size: the same stream, byte for byte.
TEST(RowDeflater, ZlibEngineWritesAPlainDeflateBlockForBlock) {
    const std::vector<Bytes> rows = PictureRows(300, 200);
    for (const int blockSize : {256, 32768}) {
        for (int level = -1; level <= 9; ++level) {
            SCOPED_TRACE(testing::Message() << "block " << blockSize << " level " << level);
            Sink sink;
            TRowDeflater d;
            d.Owner = &sink;
            d.OnOutput = Sink::Take;
            d.PixelBits = 24;
            d.ImageBits = 24;
            ASSERT_EQ(RowDeflaterInit(d, level, blockSize, 1, 0, TCompressEngine::Zlib), 0);
            std::vector<Bytes> sent;
            ASSERT_EQ(WriteRows(d, rows, &sent), 0);
            ASSERT_EQ(RowDeflaterFinish(d), 0);

            // A block stays open across rows and leaves only when full, or at the end.
            z_stream z{};
            // This rebuilds the expected stream with zlib at the same level and the same block
            // size.
            ASSERT_EQ(deflateInit(&z, level), Z_OK);
            Bytes plain, block(static_cast<std::size_t>(blockSize));
            z.next_out = block.data();
            z.avail_out = static_cast<uInt>(block.size());
            const auto handOver = [&] {
                // Only the bytes written so far are appended, and then the block starts empty
                // again.
                plain.insert(plain.end(), block.data(), z.next_out);
                z.next_out = block.data();
                z.avail_out = static_cast<uInt>(block.size());
            };
            for (const Bytes& row : sent) {
                z.next_in = const_cast<Byte*>(row.data());
                z.avail_in = static_cast<uInt>(row.size());
                while (z.avail_in > 0) {
                    ASSERT_GE(deflate(&z, Z_NO_FLUSH), 0);
                    if (z.avail_out == 0) handOver();
                }
            }
            int status = Z_OK;
            // Z_FINISH is repeated because the tail may need more than one block.
            while (status != Z_STREAM_END) {
                status = deflate(&z, Z_FINISH);
                ASSERT_GE(status, 0);
                if (z.avail_out == 0) handOver();
            }
            // This hands over the final partial block.
            handOver();
            deflateEnd(&z);
            EXPECT_EQ(Joined(sink.blocks), plain);
        }
    }
}

TEST(RowDeflater, ImagesInTurnEachMakeACompleteStream) {
    const std::vector<Bytes> first = PictureRows(40, 30), second = PictureRows(60, 20);
    // With reopen false, Finish alone must leave the record ready for a new stream. blocks2
    // starting at split shows the first image's last block was handed over by its Finish.
    for (bool reopen : {true, false}) {
        SCOPED_TRACE(reopen ? "opened again" : "only finished");
        Sink sink;
        TRowDeflater d;
        d.Owner = &sink;
        d.OnOutput = Sink::Take;
        d.PixelBits = 24;
        d.ImageBits = 24;
        ASSERT_EQ(RowDeflaterInit(d, 6, 300), 0);
        std::vector<Bytes> sent1, sent2;
        ASSERT_EQ(WriteRows(d, first, &sent1), 0);
        ASSERT_EQ(RowDeflaterFinish(d), 0);
        const std::size_t split = sink.blocks.size();
        if (reopen) {
            ASSERT_EQ(RowDeflaterInit(d, 6, 300), 0);
        }
        ASSERT_EQ(WriteRows(d, second, &sent2), 0);
        ASSERT_EQ(RowDeflaterFinish(d), 0);

        const std::vector<Bytes> blocks1(sink.blocks.begin(), sink.blocks.begin() + split);
        const std::vector<Bytes> blocks2(sink.blocks.begin() + split, sink.blocks.end());
        EXPECT_EQ(Inflate(Joined(blocks1)), Joined(sent1));
        EXPECT_EQ(Inflate(Joined(blocks2)), Joined(sent2));
        // Full-size blocks after the restart show the output buffer starts empty again.
        for (std::size_t i = 0; i + 1 < blocks2.size(); ++i) EXPECT_EQ(blocks2[i].size(), 300u);
    }
}

// Rows deflated on workers: the same filtered rows, blocks of the set size, one stream.
TEST(RowDeflater, WorkersKeepTheRowsAndTheBlocks) {
    // Rows are 1201 bytes each, 600,500 bytes in all.
    const std::vector<Bytes> rows = PictureRows(400, 500);  // 600 KB: three segments
    for (const auto& [blockSize, level] : {std::pair{300, 1}, {32768, 9}}) {
        SCOPED_TRACE(testing::Message() << "block " << blockSize << " level " << level);
        std::vector<Bytes> sent[2];
        for (int threads : {1, 2}) {
            Sink sink;
            TRowDeflater d;
            d.Owner = &sink;
            d.OnOutput = Sink::Take;
            d.PixelBits = 24;
            d.ImageBits = 24;
            ASSERT_EQ(RowDeflaterInit(d, level, blockSize, threads), 0);
            ASSERT_EQ(WriteRows(d, rows, &sent[threads - 1]), 0);
            ASSERT_EQ(RowDeflaterFinish(d), 0);
            ASSERT_GT(sink.blocks.size(), 1u);
            for (std::size_t i = 0; i + 1 < sink.blocks.size(); ++i)
                EXPECT_EQ(sink.blocks[i].size(), static_cast<std::size_t>(blockSize));
            EXPECT_EQ(Inflate(Joined(sink.blocks)), Joined(sent[threads - 1]));
        }
        // One and two threads must send the same filtered rows.
        EXPECT_EQ(sent[0], sent[1]);
    }
}

TEST(RowDeflater, SinkVerdictEndsTheFeedAndTheFinish) {
    const std::vector<Bytes> rows = PictureRows(200, 200);
    const struct {
        const char* name;
        int failAt;  // -1: the rows pass, the finish is refused
    } cases[] = {{"first block refused", 0}, {"third block refused", 2}, {"finish refused", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sink sink;
        sink.failAt = c.failAt;
        sink.verdict = 7;
        TRowDeflater d;
        d.Owner = &sink;
        d.OnOutput = Sink::Take;
        d.PixelBits = 24;
        d.FilterMode = 1;
        // Level 0 stores the data, so 601-byte rows fill 256-byte blocks quickly.
        ASSERT_EQ(RowDeflaterInit(d, 0, 256), 0);
        if (c.failAt >= 0) {
            EXPECT_EQ(WriteRows(d, rows, nullptr), 7);
            // The refusal stops the feed at once, so no further call reaches the sink.
            EXPECT_EQ(sink.calls, c.failAt + 1);
            EXPECT_NE(RowDeflaterFinish(d), 0);
        } else {
            ASSERT_EQ(WriteRows(d, rows, nullptr), 0);
            // Rows already accepted stay accepted, and only the next call, made by Finish, is
            // refused with verdict 7.
            sink.failAt = sink.calls;
            EXPECT_EQ(RowDeflaterFinish(d), 7);
            EXPECT_EQ(sink.calls, sink.failAt + 1);
        }
    }
    // A sink that throws: the exception leaves unchanged and the record still releases
    // everything when it goes out of scope.
    Sink sink;
    // The second call throws.
    sink.failAt = 1;
    sink.raise = true;
    TRowDeflater d;
    d.Owner = &sink;
    d.OnOutput = Sink::Take;
    d.PixelBits = 24;
    ASSERT_EQ(RowDeflaterInit(d, 1, 256), 0);
    EXPECT_THROW(WriteRows(d, rows, nullptr), std::runtime_error);
}

TEST(RowDeflater, FailedOpeningFailsEveryRowAndTheFinish) {
    Sink sink;
    TRowDeflater d;
    d.Owner = &sink;
    d.OnOutput = Sink::Take;
    RowDeflaterFree(d);  // nothing held yet
    // Level 10 is outside zlib's range, so opening fails with -1.
    EXPECT_EQ(RowDeflaterInit(d, 10, 1000), -1);
    // The rows fail with a negative status and nothing reaches the sink.
    EXPECT_LT(WriteRows(d, PictureRows(8, 2), nullptr), 0);
    EXPECT_EQ(RowDeflaterFinish(d), -1);
    EXPECT_TRUE(sink.blocks.empty());
    RowDeflaterFree(d);
    // Free works on a fresh record and when called twice, and it leaves OutBuffer null and OutSize
    // 0.
    RowDeflaterFree(d);
    EXPECT_EQ(d.OutBuffer, nullptr);
    EXPECT_EQ(d.OutSize, 0);
}

TEST(RowDeflater, NegativeCountIsRefused) {
    TRowDeflater d;
    ASSERT_EQ(RowDeflaterInit(d, 6, 256), 0);
    const Byte data[1] = {0};
    // A negative byte count gives a negative status.
    EXPECT_LT(RowDeflaterFeed(d, data, -1), 0);
}

}  // namespace
}  // namespace kelvo
