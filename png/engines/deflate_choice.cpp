#include "png/engines/deflate_choice.h"

#include <new>

#include "png/engines/zlib_deflate_engine.h"
#if KELVO_WITH_ISAL
#include "png/engines/igzip_deflate_engine.h"
#endif
#if KELVO_WITH_LIBDEFLATE
#include "png/engines/libdeflate_engine.h"
#endif

namespace kelvo {

TDeflateChoice ChooseDeflate(bool fastest, std::int32_t level) {
    if (!fastest) return {TDeflateLibrary::Zlib, level};
    if (level < 0) level = 6;
    if (level == 0) return {TDeflateLibrary::Zlib, 0};
    // Without igzip (Windows) libdeflate still beats zlib at the low levels.
    if (level <= 3 && kIgzipBuilt) return {TDeflateLibrary::Igzip, level};
    if (!kLibdeflateBuilt) return {TDeflateLibrary::Zlib, level};
    // libdeflate 8 and 9 search longer for 0.2-0.4 % fewer bytes on photographs
    // at 1.4 to 2 times libdeflate 7's time; 7 is already smaller than zlib 9.
    if (level >= 7) return {TDeflateLibrary::Libdeflate, 7};
    return {TDeflateLibrary::Libdeflate, level};
}

std::unique_ptr<TDeflateEngine> MakeDeflateEngine(const TDeflateChoice& choice) {
    switch (choice.library) {
        case TDeflateLibrary::Igzip:
#if KELVO_WITH_ISAL
            return std::unique_ptr<TDeflateEngine>(new (std::nothrow)
                                                       TIgzipDeflateEngine(choice.level));
#else
            break;
#endif
        case TDeflateLibrary::Libdeflate:
#if KELVO_WITH_LIBDEFLATE
            return std::unique_ptr<TDeflateEngine>(new (std::nothrow)
                                                       TLibdeflateEngine(choice.level));
#else
            break;
#endif
        case TDeflateLibrary::Zlib:
            break;
    }
    return std::unique_ptr<TDeflateEngine>(new (std::nothrow) TZlibDeflateEngine(choice.level));
}

}  // namespace kelvo
