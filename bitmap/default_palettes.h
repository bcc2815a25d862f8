// The palettes a bitmap installs when it is switched to 4 or 8 bits; callers
// replace them, nothing relies on their colours.
#pragma once

#include "platform/palette.h"

namespace kelvo {

TPaletteHandle DefaultPalette16();   // the 16 standard VGA colours
TPaletteHandle DefaultPalette256();  // VGA colours, a 6×6×6 colour cube and a grey ramp

}  // namespace kelvo
