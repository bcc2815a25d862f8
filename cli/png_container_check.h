// The structure --verify holds a written PNG to beyond its pixels: signature,
// every chunk's CRC, chunk order, and IEND last with nothing after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvo {

// Raises EVerifyError naming the first fault of the file's bytes.
void CheckPngContainer(const std::uint8_t* data, std::size_t size);

namespace msg {
inline constexpr std::string_view VerifyContainer = "検証エラー：PNGの構造が不正です (%s)";
}  // namespace msg

}  // namespace kelvo
