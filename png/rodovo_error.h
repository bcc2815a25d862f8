// ERODOVO, the codec's exception, and the fixed messages it carries.
#pragma once

#include <string_view>

#include "platform/exceptions.h"

namespace kelvo {

class ERODOVO : public EInvalidGraphic {
public:
    explicit ERODOVO(std::string_view message) : EInvalidGraphic(std::string(message)) {}
};

namespace msg {
inline constexpr std::string_view ErrIDATSize =
    "Write PNG Param: Err IDAT Size(min:256  max:100000)";
inline constexpr std::string_view WriteImageError = "Write Image (PNG): Write Error";
// Rows without columns: no PNG can be 0 pixels wide.
inline constexpr std::string_view WriteImageSizeError = "Write Image (PNG): Error Image Size";
inline constexpr std::string_view NotPngFormat = "PNG LoadStream: Not PNG Format";
inline constexpr std::string_view TwoHeaders = "Read Header(PNG): appear two IHDR";
inline constexpr std::string_view ErrorColorType = "Read Header(PNG): Error ColorType";
inline constexpr std::string_view NoCompression = "Read Header(PNG): not support Compression";
inline constexpr std::string_view NoFilter = "Read Header(PNG): not supprt Filter";
inline constexpr std::string_view NoInterlace = "Read Header(PNG): not interlace type";
inline constexpr std::string_view ErrorGreyBitdepth = "Read Header(PNG): Error Bitdepth";
inline constexpr std::string_view NoAlphaChannel = "Read Header(PNG): not Use AlphaChannel";
inline constexpr std::string_view ErrorBitDepth = "Read Header(PNG): Error BitDepth";
// Dimensions whose rows or pictures no bitmap can hold.
inline constexpr std::string_view ErrorImageSize = "Read Header(PNG): Error Image Size";
inline constexpr std::string_view ErrorZlib = "PNG LoadStream: Error ZLIB";
inline constexpr std::string_view ReadImageError = "Read Image (PNG): Read Error";
}  // namespace msg

}  // namespace kelvo
