// Whether standard output and standard error show on a terminal: where the
// progress line is drawn by default, and where control characters in a name
// would act on the screen instead of showing.
#pragma once

namespace kelvo {

// A terminal that redraws a line in place: the progress line's default.
bool StandardErrorIsTerminal();

// A terminal or console of any kind.
bool StandardOutputShowsOnTerminal();
bool StandardErrorShowsOnTerminal();

}  // namespace kelvo
