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
inline constexpr std::string_view ErrIDATSize = "Write PNG Param: Err IDAT Size(min:256  max:100000)";
inline constexpr std::string_view WriteImageError = "Write Image (PNG): Write Error";
}  // namespace msg

}  // namespace kelvo
