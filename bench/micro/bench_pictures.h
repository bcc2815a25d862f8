// Pictures the codec benchmarks share: the real ones bench/fetch-pictures puts
// into KELVO_BENCH_PICTURES, a synthesized photo-like stand-in, and the IDAT
// data of an encoded file.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"

namespace kelvo::bench {

using Bytes = std::vector<std::uint8_t>;
using NamedPicture = std::pair<std::string, std::unique_ptr<TBitmap>>;

// Smooth colour gradients with a little sensor-like noise, 24 bits.
std::unique_ptr<TBitmap> SynthesizedPhoto(int width, int height);

// The named pictures found in KELVO_BENCH_PICTURES, in the order asked; a
// synthesized 1920×1080 photo called "synthesized" when none is there.
std::vector<NamedPicture> BenchPictures(std::initializer_list<const char*> names);

// The data of a PNG file's IDAT chunks, joined.
Bytes ImageDataOf(const Bytes& png);

}  // namespace kelvo::bench
