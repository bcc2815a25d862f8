// TRadioGroup: a captioned group box of radio buttons whose selection is an
// item index, -1 when none is selected. The group is one stop of the Tab key,
// on its selected item (the first when none is); the arrow keys move within it.
#pragma once

#include <windows.h>

#include <span>
#include <string_view>
#include <vector>

#include "win32/dpi.h"

namespace kelvo {

class TRadioGroup {
public:
    // Creates the box and its items in `parent` now, so that they take their
    // places in the Tab order here; the items get ids from `firstId` on.
    TRadioGroup(HWND parent, std::string_view caption, std::span<const std::string_view> items,
                int firstId);

    int ItemIndex() const;
    // Below -1 gives -1 (no selection); at or past the item count, the last item.
    void SetItemIndex(int value);
    int ItemCount() const { return static_cast<int>(items_.size()); }
    HWND Item(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    bool Owns(int controlId) const;
    // After the user picked an item.
    void Picked() { UpdateTabStop(); }

    // Items are laid out in one column inside the box.
    void Layout(const TDesignRect& box, UINT dpi) const;
    void SetFont(HFONT font) const;

private:
    void UpdateTabStop() const;

    HWND box_;
    std::vector<HWND> items_;
    int firstId_;
};

}  // namespace kelvo
