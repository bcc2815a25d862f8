// Where text written in pieces may be cut without splitting a UTF-8 character:
// a console that takes whole characters gets the first bytes of a split one
// only with the rest.
#pragma once

#include <cstddef>
#include <string_view>

namespace kelvo {

// The length of the longest start of `bytes` that does not end inside a UTF-8
// sequence. A byte that starts no sequence counts as whole.
std::size_t WholeUtf8Length(std::string_view bytes);

}  // namespace kelvo
