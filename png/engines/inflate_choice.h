// Which inflate engine reads image data: the one place the engines are picked.
#pragma once

#include <cstdint>
#include <memory>

#include "png/engines/inflate_engine.h"

namespace kelvo {

enum class TInflateLibrary : std::uint8_t { Zlib, Igzip };

// zlib: the reader refuses every stream zlib refuses. igzip, at about half
// the time (bench/RESULTS.md), takes Huffman codes that leave part of their
// code space unused, which zlib refuses, and decodes some of them to other
// bytes; no cheap check of its own can tell without decoding the blocks.
constexpr TInflateLibrary kDefaultInflate = TInflateLibrary::Zlib;

// A fresh engine, not yet started; nullptr when its memory could not be had.
std::unique_ptr<TInflateEngine> MakeInflateEngine(TInflateLibrary library);

}  // namespace kelvo
