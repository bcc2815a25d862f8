// Which deflate engine and engine level write the image data at each
// compression level: the one place the engines are picked.
#pragma once

#include <cstdint>
#include <memory>

#include "png/engines/deflate_engine.h"

namespace kelvo {

enum class TDeflateLibrary : std::uint8_t { Zlib, Igzip, Libdeflate };

struct TDeflateChoice {
    TDeflateLibrary library = TDeflateLibrary::Zlib;
    std::int32_t level = -1;  // in the library's own scale

    bool operator==(const TDeflateChoice&) const = default;
};

// Which engines beside zlib this build has: both on Linux, libdeflate alone on
// Windows. A choice falls back to what is there.
#if KELVO_WITH_ISAL
inline constexpr bool kIgzipBuilt = true;
#else
inline constexpr bool kIgzipBuilt = false;
#endif
#if KELVO_WITH_LIBDEFLATE
inline constexpr bool kLibdeflateBuilt = true;
#else
inline constexpr bool kLibdeflateBuilt = false;
#endif

// level as zlib takes it, -1 to 9: zlib at the level, or with fastest the
// engine that measured fastest for it (TCompressEngine's two kinds).
TDeflateChoice ChooseDeflate(bool fastest, std::int32_t level);

// A fresh engine; nullptr when its memory could not be had.
std::unique_ptr<TDeflateEngine> MakeDeflateEngine(const TDeflateChoice& choice);

}  // namespace kelvo
