#include "png/engines/inflate_choice.h"

#include <new>

#include "png/engines/igzip_inflate_engine.h"
#include "png/engines/zlib_inflate_engine.h"

namespace kelvo {

std::unique_ptr<TInflateEngine> MakeInflateEngine(TInflateLibrary library) {
    if (library == TInflateLibrary::Igzip)
        return std::unique_ptr<TInflateEngine>(new (std::nothrow) TIgzipInflateEngine());
    return std::unique_ptr<TInflateEngine>(new (std::nothrow) TZlibInflateEngine());
}

}  // namespace kelvo
