/*
 * Builds a fresh, unstarted inflate engine: igzip only when built with ISA-L and asked for it,
 * zlib otherwise; a failed allocation gives nullptr instead of throwing.
 */
#include "png/engines/inflate_choice.h"

#include <new>

#include "png/engines/zlib_inflate_engine.h"
#if KELVO_WITH_ISAL
#include "png/engines/igzip_inflate_engine.h"
#endif

namespace kelvo {

std::unique_ptr<TInflateEngine> MakeInflateEngine(TInflateLibrary library) {
#if KELVO_WITH_ISAL
    if (library == TInflateLibrary::Igzip)
        return std::unique_ptr<TInflateEngine>(new (std::nothrow) TIgzipInflateEngine());
#else
    (void)library;
#endif
    return std::unique_ptr<TInflateEngine>(new (std::nothrow) TZlibInflateEngine());
}

}  // namespace kelvo
