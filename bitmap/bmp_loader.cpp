#include "bitmap/bmp_loader.h"

#include <string>

#include "platform/exceptions.h"

namespace kelvo {

void LoadBmp(TStream&, TBitmap&, TBitmap*) {
    throw EInvalidGraphic(std::string(msg::InvalidBitmap));
}

}  // namespace kelvo
