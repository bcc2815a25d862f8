/*
 * Maps the engine kind and a zlib-scale level to a deflate library with its level, and builds that
 * library's engine.
 */
#include "png/deflate_choice.h"

#include <new>

#include "png/igzip_deflate_engine.h"
#include "png/libdeflate_engine.h"
#include "png/zlib_deflate_engine.h"

namespace kelvo {

TDeflateChoice ChooseDeflate(TCompressEngine engine, std::int32_t level) {
    if (engine == TCompressEngine::Zlib) return {TDeflateLibrary::Zlib, level};
    // -1 is zlib's default, taken here as 6 before the ranges are picked; level 0 stores without
    // compressing, so zlib handles it.
    if (level < 0) level = 6;
    if (level == 0) return {TDeflateLibrary::Zlib, 0};
    // Example: level 2 goes to igzip, while level 5 and the default's 6 go to libdeflate.
    if (level <= 3) return {TDeflateLibrary::Igzip, level};
    return {TDeflateLibrary::Libdeflate, level};
}

std::unique_ptr<TDeflateEngine> MakeDeflateEngine(const TDeflateChoice& choice) {
    switch (choice.library) {
        case TDeflateLibrary::Igzip:
            // The nothrow new yields nullptr when the allocation fails, so the caller gets a null
            // engine instead of an exception.
            return std::unique_ptr<TDeflateEngine>(new (std::nothrow)
                                                       TIgzipDeflateEngine(choice.level));
        case TDeflateLibrary::Libdeflate:
            return std::unique_ptr<TDeflateEngine>(new (std::nothrow)
                                                       TLibdeflateEngine(choice.level));
        case TDeflateLibrary::Zlib:
            break;
    }
    return std::unique_ptr<TDeflateEngine>(new (std::nothrow) TZlibDeflateEngine(choice.level));
}

}  // namespace kelvo
