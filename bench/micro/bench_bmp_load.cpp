// BMP loading of a large bottom-up picture (24-bit and 8-bit) from a memory
// stream, against a plain memcpy of the same bytes: into a buffer already in
// use, and into a freshly zeroed one as the loader's new pixel store is.
// Compare the bytes/s figures as ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bmp_loader.h"
#include "platform/memory_stream.h"

namespace kelvo {
namespace {

// At 2000 by 1500 pixels, the 24-bit pixel data is 6000 × 1500 = 9,000,000 bytes, and the 8-bit
// data is 3,000,000.
constexpr int kWidth = 2000;
constexpr int kHeight = 1500;

// Writes v little-endian, lowest byte first, as BMP headers store their numbers.
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A bottom-up file with a 40-byte header and the colour table an indexed picture needs.
std::vector<std::uint8_t> MakeBmp(int bitCount) {
    // Rows are padded to a whole number of 4-byte words. For example, 2000 × 24 bits = 48000 bits,
    // and (48000+31)/32 × 4 = 6000 bytes; at 8 bits, a row is 2000 bytes.
    const std::size_t stride = (static_cast<std::size_t>(kWidth) * bitCount + 31) / 32 * 4;
    const std::size_t table = bitCount == 8 ? 256 * 4 : 0;
    // The 14-byte file header and the 40-byte info header make 54 bytes, and the colour table
    // follows them.
    const std::size_t offset = 54 + table;
    std::vector<std::uint8_t> file(offset + stride * kHeight);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, static_cast<std::uint32_t>(file.size()));
    Put32(file, 10, static_cast<std::uint32_t>(offset));
    Put32(file, 14, 40);
    Put32(file, 18, kWidth);
    // A positive height makes the file bottom-up.
    Put32(file, 22, kHeight);
    // The 32-bit word at offset 26 holds the plane count (1) in its low half and the bit count in
    // its high half.
    Put32(file, 26, 1 | static_cast<std::uint32_t>(bitCount) << 16);
    for (std::size_t i = 0; i < table / 4; ++i)
        Put32(file, 54 + 4 * i, static_cast<std::uint32_t>(i * 0x010101));
    // The pixel bytes come from a fixed-seed linear congruential generator, so every run loads the
    // same data. Each byte is the top byte of the state, whose bits vary more than the low ones.
    std::uint32_t seed = 1;
    for (std::size_t i = offset; i < file.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        file[i] = static_cast<std::uint8_t>(seed >> 24);
    }
    return file;
}

struct Fixture {
    explicit Fixture(int bitCount) {
        const auto file = MakeBmp(bitCount);
        stream.WriteBuffer(file.data(), file.size());
    }
    TMemoryStream stream;
};

// The function-local statics build each file once, on first use, outside the timed loops.
Fixture& File(int bitCount) {
    static Fixture file24(24);
    static Fixture file8(8);
    return bitCount == 24 ? file24 : file8;
}

void BM_LoadBmp(benchmark::State& state) {
    TMemoryStream& stream = File(static_cast<int>(state.range(0))).stream;
    for (auto _ : state) {
        // Rewinds the stream so that each iteration reads the whole file.
        stream.SetPosition(0);
        TBitmap picture;
        LoadBmp(stream, picture, nullptr);
        // Keeps the load from being optimized away.
        benchmark::DoNotOptimize(picture.ScanLine(0));
    }
    // The whole file, headers included, counts as processed. The memcpy runs count the same bytes,
    // so the bytes/s figures compare as ratios.
    state.SetBytesProcessed(state.iterations() * stream.Size());
}

void BM_MemcpyWarm(benchmark::State& state) {
    TMemoryStream& stream = File(static_cast<int>(state.range(0))).stream;
    const auto size = static_cast<std::size_t>(stream.Size());
    std::vector<std::uint8_t> target(size);
    for (auto _ : state) {
        std::memcpy(target.data(), stream.Memory(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * stream.Size());
}

void BM_CallocMemcpy(benchmark::State& state) {
    TMemoryStream& stream = File(static_cast<int>(state.range(0))).stream;
    const auto size = static_cast<std::size_t>(stream.Size());
    for (auto _ : state) {
        // A fresh zeroed buffer is made on each iteration and freed at its end, so each iteration
        // pays for the allocation and the zeroing.
        const std::unique_ptr<void, decltype(&std::free)> target(std::calloc(size, 1), &std::free);
        std::memcpy(target.get(), stream.Memory(), size);
        benchmark::DoNotOptimize(target.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * stream.Size());
}

BENCHMARK(BM_LoadBmp)->ArgName("bits")->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyWarm)->ArgName("bits")->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallocMemcpy)->ArgName("bits")->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvo
