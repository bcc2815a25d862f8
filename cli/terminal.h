// Whether standard error shows on a terminal that redraws a line in place: the
// progress line's default.
#pragma once

namespace kelvo {

bool StandardErrorIsTerminal();

}  // namespace kelvo
