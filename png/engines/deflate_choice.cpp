#include "png/engines/deflate_choice.h"

#include <new>

#include "png/engines/zlib_deflate_engine.h"
#if KELVO_FAST_ENGINES
#include "png/engines/igzip_deflate_engine.h"
#include "png/engines/libdeflate_engine.h"
#endif

namespace kelvo {

TDeflateChoice ChooseDeflate(bool fastest, std::int32_t level) {
    if (!fastest || !kFastEnginesBuilt) return {TDeflateLibrary::Zlib, level};
    if (level < 0) level = 6;
    if (level == 0) return {TDeflateLibrary::Zlib, 0};
    if (level <= 3) return {TDeflateLibrary::Igzip, level};
    // libdeflate 8 and 9 search longer for 0.2-0.4 % fewer bytes on photographs
    // at 1.4 to 2 times libdeflate 7's time; 7 is already smaller than zlib 9.
    if (level >= 7) return {TDeflateLibrary::Libdeflate, 7};
    return {TDeflateLibrary::Libdeflate, level};
}

std::unique_ptr<TDeflateEngine> MakeDeflateEngine(const TDeflateChoice& choice) {
#if KELVO_FAST_ENGINES
    switch (choice.library) {
        case TDeflateLibrary::Igzip:
            return std::unique_ptr<TDeflateEngine>(new (std::nothrow)
                                                       TIgzipDeflateEngine(choice.level));
        case TDeflateLibrary::Libdeflate:
            return std::unique_ptr<TDeflateEngine>(new (std::nothrow)
                                                       TLibdeflateEngine(choice.level));
        case TDeflateLibrary::Zlib:
            break;
    }
#endif
    return std::unique_ptr<TDeflateEngine>(new (std::nothrow) TZlibDeflateEngine(choice.level));
}

}  // namespace kelvo
