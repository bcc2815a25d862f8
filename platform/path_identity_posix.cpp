#include "platform/path_identity.h"

#include "platform/utf8_path.h"

namespace kelvo {

std::string PathIdentity(std::string_view path) {
    return Utf8FromPath(PathFromUtf8(path).lexically_normal());
}

}  // namespace kelvo
