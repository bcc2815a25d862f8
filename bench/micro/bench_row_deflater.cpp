// The row compressor against zlib deflate alone on the same photo-like rows, at
// levels 1, 6 and 9, row by row as the compressor feeds them. Peers: the raw rows
// behind a None filter byte, and the very rows the compressor emits (filtered
// beforehand), which isolates the cost of filtering. Compare times as ratios; the
// "compressed" counter gives each side's output size.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "png/row_deflater.h"

namespace kelvo {
namespace {

using Byte = std::uint8_t;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kRowBytes = kWidth * 3;
constexpr int kBlockSize = 32768;

// Smooth colour gradients with a little sensor-like noise.
const std::vector<Byte>& Picture() {
    static const std::vector<Byte> pixels = [] {
        std::vector<Byte> p(std::size_t{kRowBytes} * kHeight);
        std::uint32_t seed = 12345;
        auto noise = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<int>(seed >> 29) - 4;
        };
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const double fx = x / 1024.0, fy = y / 768.0;
                const double shade[3] = {
                    128 + 100 * std::sin(fx * 5 + fy * 2),
                    128 + 90 * std::cos(fx * 3 - fy * 4),
                    100 + 80 * std::sin(fx * fy * 9),
                };
                for (int c = 0; c < 3; ++c) {
                    const int v = static_cast<int>(shade[c]) + noise();
                    p[std::size_t{kRowBytes} * y + x * 3 + c] = static_cast<Byte>(v < 0     ? 0
                                                                                  : v > 255 ? 255
                                                                                            : v);
                }
            }
        }
        return p;
    }();
    return pixels;
}

struct Counter {
    std::int64_t bytes = 0;
    static std::int32_t Take(TRowDeflater& d) {
        static_cast<Counter*>(d.Owner)->bytes += d.OutSize - d.ZStream.avail_out;
        return 0;
    }
};

// args: level, filter mode (0 adaptive, 1 None, 5 Paeth)
void BM_RowDeflater(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const std::vector<Byte>& pixels = Picture();
    const std::vector<Byte> zeroRow(kRowBytes);
    std::vector<Byte> out(kRowBytes + 1), trial(kRowBytes + 1);
    std::array<std::int32_t, 256> histogram{};
    Counter counter;
    for (auto _ : state) {
        counter.bytes = 0;
        TRowDeflater d;
        d.Owner = &counter;
        d.OnOutput = Counter::Take;
        d.PixelBits = 24;
        d.ImageBits = 24;
        d.FilterMode = static_cast<std::int32_t>(state.range(1));
        d.RowSize = kRowBytes + 1;
        d.OutRow = out.data();
        d.TrialRow = trial.data();
        d.Histogram = histogram.data();
        RowDeflaterInit(d, level, kBlockSize);
        for (int y = 0; y < kHeight; ++y) {
            // The rows are read in place; the compressor never writes to them.
            d.CurRow = const_cast<Byte*>(pixels.data() + std::size_t{kRowBytes} * y);
            d.PrevRow = const_cast<Byte*>(y ? d.CurRow - kRowBytes : zeroRow.data());
            if (RowDeflaterWriteRow(d) != 0) state.SkipWithError("row failed");
        }
        if (RowDeflaterFinish(d) != 0) state.SkipWithError("finish failed");
    }
    state.counters["compressed"] = static_cast<double>(counter.bytes);
    state.SetBytesProcessed(state.iterations() * std::int64_t{kRowBytes} * kHeight);
}

// Deflates whole rows (filter-type byte included), row by row, into 32 KB blocks;
// returns the compressed size.
std::int64_t DeflateRows(const std::vector<Byte>& rows, int level, std::vector<Byte>& block) {
    std::int64_t compressed = 0;
    z_stream z{};
    deflateInit(&z, level);
    auto drain = [&] {
        compressed += kBlockSize - z.avail_out;
        z.next_out = block.data();
        z.avail_out = kBlockSize;
    };
    z.next_out = block.data();
    z.avail_out = kBlockSize;
    for (int y = 0; y < kHeight; ++y) {
        z.next_in = const_cast<Byte*>(rows.data()) + std::size_t{kRowBytes + 1} * y;
        z.avail_in = kRowBytes + 1;
        while (z.avail_in > 0) {
            deflate(&z, Z_NO_FLUSH);
            if (z.avail_out == 0) drain();
        }
    }
    while (deflate(&z, Z_FINISH) != Z_STREAM_END) drain();
    drain();
    deflateEnd(&z);
    return compressed;
}

// The rows as the compressor would emit them in `mode`, made once outside the timing.
std::vector<Byte> FilteredRows(int mode) {
    const std::vector<Byte>& pixels = Picture();
    const std::vector<Byte> zeroRow(kRowBytes);
    std::vector<Byte> out(kRowBytes + 1), trial(kRowBytes + 1), rows;
    rows.reserve(std::size_t{kRowBytes + 1} * kHeight);
    std::array<std::int32_t, 256> histogram{};
    TRowDeflater d;
    d.PixelBits = 24;
    d.ImageBits = 24;
    d.FilterMode = mode;
    d.RowSize = kRowBytes + 1;
    d.OutRow = out.data();
    d.TrialRow = trial.data();
    d.Histogram = histogram.data();
    for (int y = 0; y < kHeight; ++y) {
        d.CurRow = const_cast<Byte*>(pixels.data() + std::size_t{kRowBytes} * y);
        d.PrevRow = const_cast<Byte*>(y ? d.CurRow - kRowBytes : zeroRow.data());
        SelectRowFilter(d);
        rows.insert(rows.end(), d.OutRow, d.OutRow + d.RowSize);
    }
    return rows;
}

// args: level, mode. Mode 1 is the peer the task names: the raw rows behind a 0 byte.
// Modes 5 and 0 deflate the very rows the compressor makes, so the difference to
// BM_RowDeflater is the cost of filtering and choosing alone.
void BM_DeflateAlone(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const std::vector<Byte> rows = FilteredRows(static_cast<int>(state.range(1)));
    std::vector<Byte> block(kBlockSize);
    std::int64_t compressed = 0;
    for (auto _ : state) compressed = DeflateRows(rows, level, block);
    state.counters["compressed"] = static_cast<double>(compressed);
    state.SetBytesProcessed(state.iterations() * std::int64_t{kRowBytes} * kHeight);
}

// args: mode. Filtering and choosing alone over the picture, without deflate.
void BM_SelectRowFilter(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(FilteredRows(mode).data());
    state.SetBytesProcessed(state.iterations() * std::int64_t{kRowBytes} * kHeight);
}

BENCHMARK(BM_SelectRowFilter)
    ->ArgName("mode")
    ->Arg(1)
    ->Arg(5)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflateAlone)
    ->ArgNames({"level", "mode"})
    ->ArgsProduct({{1, 6, 9}, {1, 5, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowDeflater)
    ->ArgNames({"level", "mode"})
    ->ArgsProduct({{1, 6, 9}, {1, 5, 0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvo
