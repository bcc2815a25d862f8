// The check behind --verify: a written PNG decoded by our reader must show the
// bitmap's colours and alpha at every pixel.
#pragma once

#include <string>
#include <string_view>

#include "bitmap/bitmap.h"

#include "platform/exceptions.h"

namespace kelvo {

class EVerifyError : public Exception {
public:
    using Exception::Exception;
};

// Loads the PNG file and compares it with the picture and its alpha mask (empty:
// opaque) it was made from; raises EVerifyError naming the first difference,
// or what loading the file raises.
void VerifyConversion(const TBitmap& source, const TBitmap& sourceMask,
                      const std::string& pngFileName);

namespace msg {
inline constexpr std::string_view VerifySizeDiffers =
    "検証エラー：画像の大きさが違います (%s → %s)";
inline constexpr std::string_view VerifyColourDiffers = "検証エラー：(%d, %d) の色が違います";
inline constexpr std::string_view VerifyAlphaDiffers =
    "検証エラー：(%d, %d) のアルファ値が違います";
}  // namespace msg

}  // namespace kelvo
