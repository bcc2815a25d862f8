// The Adam7 interlace passes of the PNG standard: where each pass starts, how
// it steps, how many pixels and rows it has and when it is left out.
#pragma once

#include <array>
#include <cstdint>

namespace kelvo {

struct Adam7Pass {
    std::int32_t firstColumn;
    std::int32_t columnStep;
    std::int32_t firstRow;
    std::int32_t rowStep;
};

inline constexpr std::array<Adam7Pass, 7> kAdam7Passes = {{
    {0, 8, 0, 8},
    {4, 8, 0, 8},
    {0, 4, 4, 8},
    {2, 4, 0, 4},
    {0, 2, 2, 4},
    {1, 2, 0, 2},
    {0, 1, 1, 2},
}};

// Pixels per row and rows of a pass (index 0..6) over a width × height picture.
constexpr std::int64_t Adam7PassWidth(int pass, std::int64_t width) {
    const Adam7Pass& p = kAdam7Passes[static_cast<std::size_t>(pass)];
    return width > p.firstColumn ? (width - p.firstColumn + p.columnStep - 1) / p.columnStep : 0;
}

constexpr std::int64_t Adam7PassHeight(int pass, std::int64_t height) {
    const Adam7Pass& p = kAdam7Passes[static_cast<std::size_t>(pass)];
    return height > p.firstRow ? (height - p.firstRow + p.rowStep - 1) / p.rowStep : 0;
}

// A pass without pixels or without rows adds nothing to the data stream; the
// first pass is always walked (a picture without rows gives it no rows).
constexpr bool Adam7PassLeftOut(int pass, std::int64_t width, std::int64_t height) {
    if (pass == 0) return false;
    return Adam7PassWidth(pass, width) == 0 || Adam7PassHeight(pass, height) == 0;
}

// Rows of all seven passes by the height alone, as progress counts them.
constexpr std::int64_t Adam7TotalRows(std::int64_t height) {
    return 2 * ((height + 7) / 8) + (height + 3) / 8 + (height + 3) / 4 + (height + 1) / 4 +
           (height + 1) / 2 + height / 2;
}

}  // namespace kelvo
