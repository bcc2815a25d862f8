// The PNG reader against libpng and libspng decoding the same files in the
// same run, and against zlib's inflate alone on the same IDAT data (the floor
// every decoder stands on), and against itself inflating with zlib. The files are real pictures
// from KELVO_BENCH_PICTURES (bench/fetch-pictures fills it) written once by our writer with the
// adaptive filter choice: photographs, a screenshot-like page, a palette image and an interlaced
// photograph; without them a synthesized photo-like picture stands in. Every peer decodes to the
// file's own samples (libpng with BGR order, as our bitmaps hold them). Compare times as ratios:
// bench/micro/ratios.py prints ours / peer.
#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/micro/bench_pictures.h"
#include "bitmap/bitmap.h"
#include "platform/memory_stream.h"
#include "png/png_read_stream.h"
#include "png/png_write_stream.h"

namespace kelvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Encode(TBitmap& picture, int interlace) {
    TRODOVOWriteStream writer;
    writer.Filter = 0;
    writer.InterlaceType = interlace;
    writer.UseCurrentTime = false;
    TMemoryStream out;
    writer.WriteToStream(picture, out);
    return {out.Memory(), out.Memory() + out.Size()};
}

struct File {
    std::string kind;
    Bytes png;
};

std::vector<File> Files() {
    std::vector<File> files;
    for (auto& [name, picture] :
         bench::BenchPictures({"photo-path", "photo-1080", "screen", "palette"})) {
        files.push_back({name, Encode(*picture, 0)});
        if (name == "photo-1080" || name == "synthesized")
            files.push_back({name + "-adam7", Encode(*picture, 1)});
    }
    return files;
}

// Read in place from a memory stream made once, as the peers read from the bytes they are given.
void DecodeOurs(TMemoryStream& in, TBitmap& picture, TInflateLibrary engine = kDefaultInflate) {
    in.SetPosition(0);
    TRODOVOReadStream reader;
    reader.InflateEngine = engine;
    reader.ReadFromStream(picture, in, 0);
}

std::shared_ptr<TMemoryStream> StreamOf(const Bytes& png) {
    auto in = std::make_shared<TMemoryStream>();
    in->WriteBuffer(png.data(), png.size());
    return in;
}

struct Source {
    const Bytes* bytes;
    std::size_t at;
};

void ReadFromBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    std::memcpy(out, source->bytes->data() + source->at, count);
    source->at += count;
}

std::size_t DecodeLibpng(const Bytes& bytes) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Source source{&bytes, 0};
    png_set_read_fn(png, &source, ReadFromBytes);
    png_read_info(png, info);
    if (png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR) png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    const std::size_t height = png_get_image_height(png, info);
    std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[rowBytes * height]);
    std::vector<png_bytep> rows(height);
    for (std::size_t y = 0; y < height; ++y) rows[y] = image.get() + y * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return rowBytes * height;
}

std::size_t DecodeSpng(const Bytes& bytes) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, bytes.data(), bytes.size());
    std::size_t size = 0;
    spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size);
    std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[size]);
    spng_decode_image(ctx, image.get(), size, SPNG_FMT_PNG, 0);
    spng_ctx_free(ctx);
    return size;
}

// The IDAT data of a file, concatenated, and the size of the rows it inflates to.
struct ImageData {
    Bytes stream;
    std::size_t inflated = 0;
};

ImageData ImageDataOf(const Bytes& png) {
    ImageData data;
    data.stream = bench::ImageDataOf(png);
    Bytes probe(std::size_t{1} << 28);
    uLongf size = static_cast<uLongf>(probe.size());
    uncompress(probe.data(), &size, data.stream.data(), static_cast<uLong>(data.stream.size()));
    data.inflated = size;
    return data;
}

// Inflates the whole stream in 32 KB pieces of input, as a reader gets it from its chunks.
std::size_t InflateAlone(const ImageData& data) {
    std::unique_ptr<std::uint8_t[]> rows(new std::uint8_t[data.inflated]);
    z_stream z{};
    inflateInit(&z);
    z.next_out = rows.get();
    z.avail_out = static_cast<uInt>(data.inflated);
    std::size_t at = 0;
    int status = Z_OK;
    while (status == Z_OK && at < data.stream.size()) {
        const std::size_t piece = std::min<std::size_t>(32768, data.stream.size() - at);
        z.next_in = const_cast<Bytef*>(data.stream.data() + at);
        z.avail_in = static_cast<uInt>(piece);
        at += piece;
        while (z.avail_in > 0 && status == Z_OK) status = inflate(&z, Z_NO_FLUSH);
    }
    inflateEnd(&z);
    return data.inflated - z.avail_out;
}

void RegisterAll() {
    for (const File& file : Files()) {
        auto png = std::make_shared<Bytes>(file.png);
        auto stream = StreamOf(*png);
        TBitmap probe;
        DecodeOurs(*stream, probe);
        const std::int64_t pixelBytes = std::int64_t{probe.Stride()} * probe.Height();
        const std::string group = "Decode/" + file.kind + "/";
        const auto rate = [=](benchmark::State& state) {
            state.SetBytesProcessed(state.iterations() * pixelBytes);
            state.counters["png_bytes"] = static_cast<double>(png->size());
        };
        benchmark::RegisterBenchmark((group + "ours").c_str(), [=](benchmark::State& state) {
            for (auto _ : state) {
                TBitmap picture;
                DecodeOurs(*stream, picture);
                benchmark::DoNotOptimize(picture.ScanLine(0));
            }
            rate(state);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((group + "ours-zlib").c_str(), [=](benchmark::State& state) {
            for (auto _ : state) {
                TBitmap picture;
                DecodeOurs(*stream, picture, TInflateLibrary::Zlib);
                benchmark::DoNotOptimize(picture.ScanLine(0));
            }
            rate(state);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((group + "libpng").c_str(), [=](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(DecodeLibpng(*png));
            rate(state);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((group + "libspng").c_str(), [=](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(DecodeSpng(*png));
            rate(state);
        })->Unit(benchmark::kMillisecond);
        auto data = std::make_shared<ImageData>(ImageDataOf(*png));
        benchmark::RegisterBenchmark((group + "inflate").c_str(), [=](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(InflateAlone(*data));
            rate(state);
        })->Unit(benchmark::kMillisecond);
    }
}

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kelvo::RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
