// The PNG writer against libpng encoding the same pixels in the same run, at
// zlib levels 1, 6 and 9: filter None against libpng's none filter, the
// adaptive choice against libpng's all-filters heuristic. A third peer, the
// floor, is zlib alone deflating the very rows our writer filtered. Pictures
// come from KELVO_BENCH_PICTURES (bench/fetch-pictures fills it); without
// them a synthesized photo-like picture stands in. Compare times as ratios;
// the "bytes" counter is each side's output size.
//
// The memory benchmark encodes 2,000 and 20,000 rows and reports the peak heap
// the encode added beyond the picture itself.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/micro/bench_pictures.h"
#include "bitmap/bitmap.h"
#include "platform/memory_stream.h"
#include "png/png_write_stream.h"

namespace kelvo {
namespace {

using bench::Bytes;

// A stream that only counts what it is given.
class TNullStream : public TStream {
public:
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void*, std::size_t count) override {
        size_ += static_cast<std::int64_t>(count);
        return count;
    }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return size_; }
    void SetSize(std::int64_t) override {}
    std::int64_t Written() const { return size_; }

private:
    std::int64_t size_ = 0;
};

std::vector<bench::NamedPicture>& Pictures() {
    static std::vector<bench::NamedPicture> pictures =
        bench::BenchPictures({"photo-path", "photo-1080", "screen", "palette"});
    return pictures;
}

Bytes EncodeOurs(TBitmap& picture, int filter, int level) {
    TRODOVOWriteStream writer;
    writer.Filter = filter;
    writer.CompressLevel = level;
    writer.UseCurrentTime = false;
    TMemoryStream out;
    writer.WriteToStream(picture, out);
    return {out.Memory(), out.Memory() + out.Size()};
}

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes EncodeLibpng(const TBitmap& picture, bool adaptive, int level) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToVector, nullptr);
    const bool indexed = picture.PixelFormat() == pf8bit;
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Width()),
                 static_cast<png_uint_32>(picture.Height()), 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    if (indexed) {
        for (const TPaletteEntry& e : picture.Palette()->palPalEntry)
            palette.push_back({e.peRed, e.peGreen, e.peBlue});
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    png_set_compression_level(png, level);
    // The same deflate parameters as ours, so that the encoders are compared, not zlib settings.
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    png_set_filter(png, 0, adaptive ? PNG_ALL_FILTERS : PNG_FILTER_NONE);
    png_write_info(png, info);
    if (!indexed) png_set_bgr(png);
    for (int y = 0; y < picture.Height(); ++y)
        png_write_row(png, const_cast<png_bytep>(picture.ScanLine(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The filtered rows inside one of our files, for the floor.
struct FilteredRows {
    Bytes data;
    std::size_t rowBytes = 0;
};

FilteredRows RowsOf(const Bytes& png) {
    // IHDR is the first chunk: width at byte 16, bit depth and colour type at 24 and 25.
    const std::uint32_t width = png[16] << 24 | png[17] << 16 | png[18] << 8 | png[19];
    const std::uint32_t height = png[20] << 24 | png[21] << 16 | png[22] << 8 | png[23];
    const std::uint32_t bits = png[25] == 3 ? png[24] : 24;
    const Bytes stream = bench::ImageDataOf(png);
    FilteredRows rows;
    rows.rowBytes = (std::size_t{width} * bits + 7) / 8 + 1;
    rows.data.resize(rows.rowBytes * height);
    uLongf size = rows.data.size();
    uncompress(rows.data.data(), &size, stream.data(), stream.size());
    return rows;
}

std::int64_t DeflateRows(const FilteredRows& rows, int level) {
    z_stream z{};
    deflateInit(&z, level);
    Bytes block(32768);
    std::int64_t total = 0;
    const auto drain = [&] {
        total += static_cast<std::int64_t>(block.size() - z.avail_out);
        z.next_out = block.data();
        z.avail_out = static_cast<uInt>(block.size());
    };
    z.next_out = block.data();
    z.avail_out = static_cast<uInt>(block.size());
    for (std::size_t at = 0; at < rows.data.size(); at += rows.rowBytes) {
        z.next_in = const_cast<Bytef*>(rows.data.data() + at);
        z.avail_in = static_cast<uInt>(rows.rowBytes);
        while (z.avail_in > 0) {
            deflate(&z, Z_NO_FLUSH);
            if (z.avail_out == 0) drain();
        }
    }
    while (deflate(&z, Z_FINISH) != Z_STREAM_END) drain();
    drain();
    deflateEnd(&z);
    return total;
}

void SetBytes(benchmark::State& state, const TBitmap& picture, std::int64_t output) {
    state.SetBytesProcessed(state.iterations() * picture.Stride() * picture.Height());
    state.counters["bytes"] = static_cast<double>(output);
}

void RegisterAll() {
    for (auto& [name, picture] : Pictures()) {
        TBitmap* p = picture.get();
        for (int level : {1, 6, 9}) {
            for (bool adaptive : {false, true}) {
                const std::string tag = "Writer/" + name + "/level" + std::to_string(level) +
                                        (adaptive ? "/adaptive" : "/none");
                const int filter = adaptive ? 0 : 1;
                benchmark::RegisterBenchmark((tag + "/ours").c_str(), [=](benchmark::State& state) {
                    std::size_t size = 0;
                    for (auto _ : state) size = EncodeOurs(*p, filter, level).size();
                    SetBytes(state, *p, static_cast<std::int64_t>(size));
                })->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((tag + "/libpng").c_str(), [=](benchmark::State&
                                                                                state) {
                    std::size_t size = 0;
                    for (auto _ : state) size = EncodeLibpng(*p, adaptive, level).size();
                    SetBytes(state, *p, static_cast<std::int64_t>(size));
                })->Unit(benchmark::kMillisecond);
                auto rows = std::make_shared<FilteredRows>(RowsOf(EncodeOurs(*p, filter, level)));
                benchmark::RegisterBenchmark((tag + "/floor").c_str(),
                                             [=](benchmark::State& state) {
                                                 std::int64_t size = 0;
                                                 for (auto _ : state)
                                                     size = DeflateRows(*rows, level);
                                                 SetBytes(state, *p, size);
                                             })
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
}

// Heap bytes in use and their peak, counted by the allocator wrappers below.
std::atomic<std::int64_t> heapInUse{0};
std::atomic<std::int64_t> heapPeak{0};

// The peak heap the work added above what was in use before it, in KiB.
template <class Work>
double PeakExtraKiB(Work work) {
    const std::int64_t before = heapInUse.load();
    heapPeak.store(before);
    work();
    return static_cast<double>(heapPeak.load() - before) / 1024;
}

void BM_WriterMemory(benchmark::State& state) {
    const auto rows = static_cast<int>(state.range(0));
    auto picture = bench::SynthesizedPhoto(1024, rows);
    double extra = 0;
    for (auto _ : state) {
        extra = PeakExtraKiB([&] {
            TRODOVOWriteStream writer;
            writer.Filter = 0;
            TNullStream sink;
            writer.WriteToStream(*picture, sink);
        });
    }
    state.counters["peak_extra_KiB"] = extra;
    state.counters["picture_KiB"] = static_cast<double>(picture->Stride()) * rows / 1024;
}
BENCHMARK(BM_WriterMemory)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvo

// Every heap allocation of the process goes through these, so the peak counts
// C++ objects, our buffers and zlib's state alike.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

static void Count(void* p, std::int64_t sign) {
    if (!p) return;
    const auto size = static_cast<std::int64_t>(malloc_usable_size(p)) * sign;
    const std::int64_t now = kelvo::heapInUse.fetch_add(size) + size;
    std::int64_t peak = kelvo::heapPeak.load();
    while (now > peak && !kelvo::heapPeak.compare_exchange_weak(peak, now)) {
    }
}

void* malloc(std::size_t size) {
    void* p = __libc_malloc(size);
    Count(p, 1);
    return p;
}
void* calloc(std::size_t n, std::size_t size) {
    void* p = __libc_calloc(n, size);
    Count(p, 1);
    return p;
}
void* realloc(void* old, std::size_t size) {
    Count(old, -1);
    void* p = __libc_realloc(old, size);
    Count(p ? p : (size == 0 ? nullptr : old), 1);
    return p;
}
void free(void* p) {
    Count(p, -1);
    __libc_free(p);
}
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kelvo::RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
