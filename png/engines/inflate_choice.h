// Which inflate engine reads image data: the one place the engines are picked.
#pragma once

#include <cstdint>
#include <memory>

#include "png/engines/inflate_engine.h"

namespace kelvo {

enum class TInflateLibrary : std::uint8_t { Zlib, Igzip };

// igzip inflates the same streams with the same outcome at a fraction of
// zlib's time (bench/RESULTS.md).
constexpr TInflateLibrary kDefaultInflate = TInflateLibrary::Igzip;

// A fresh engine, not yet started; nullptr when its memory could not be had.
std::unique_ptr<TInflateEngine> MakeInflateEngine(TInflateLibrary library);

}  // namespace kelvo
