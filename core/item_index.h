// The item index rule of a radio group: -1 for no selection, values below it
// become -1, values past the last item select the last item.
#pragma once

namespace kelvo {

constexpr int ClampItemIndex(int value, int itemCount) {
    if (value < -1) return -1;
    if (value >= itemCount) return itemCount - 1;
    return value;
}

}  // namespace kelvo
