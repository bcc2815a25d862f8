/*
 * Creates a group box and its radio buttons as siblings in the parent, and reads and sets the
 * selection through the buttons' check states. It keeps WS_TABSTOP on one item only, the checked
 * one or else the first, so that Tab lands there. Layout divides the box's height below the
 * caption among the items.
 */
#include "win32/radio_group.h"

#include "core/item_index.h"
#include "platform/wide_text.h"

namespace kelvo {

namespace {

// The caption's line, and the margins of the items inside the box.
constexpr int kCaptionHeight = 14;
constexpr int kItemIndent = 8;
constexpr int kBottomMargin = 4;

HWND CreateChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int id) {
    return ::CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             ::GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

TRadioGroup::TRadioGroup(HWND parent, std::string_view caption,
                         std::span<const std::string_view> items, int firstId)
    : firstId_(firstId) {
    // WS_GROUP on the box ends the group before it for the arrow keys.
    box_ = CreateChild(parent, L"BUTTON", Utf8ToWide(caption).c_str(), BS_GROUPBOX | WS_GROUP, -1);
    int id = firstId;
    for (std::string_view item : items) {
        // WS_GROUP on the first item starts the items' group, which the arrow keys move through up
        // to the next WS_GROUP control.
        const DWORD style = BS_AUTORADIOBUTTON | (items_.empty() ? WS_GROUP : 0);
        items_.push_back(CreateChild(parent, L"BUTTON", Utf8ToWide(item).c_str(), style, id++));
    }
    UpdateTabStop();
}

int TRadioGroup::ItemIndex() const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (::SendMessageW(items_[i], BM_GETCHECK, 0, 0) == BST_CHECKED) return static_cast<int>(i);
    }
    return -1;
}

void TRadioGroup::SetItemIndex(int value) {
    // For example, with three items, 5 checks the last item and -3 unchecks every item.
    const int index = ClampItemIndex(value, ItemCount());
    for (int i = 0; i < ItemCount(); ++i)
        ::SendMessageW(Item(i), BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
    UpdateTabStop();
}

bool TRadioGroup::Owns(int controlId) const {
    // For example, a firstId of 110 with three items owns 110 to 112.
    return controlId >= firstId_ && controlId < firstId_ + ItemCount();
}

void TRadioGroup::Layout(const TDesignRect& box, UINT dpi) const {
    PlaceControl(box_, box, dpi);
    const int rows = ItemCount();
    const int room = box.Height - kCaptionHeight - kBottomMargin;
    for (int i = 0; i < rows; ++i) {
        // Integer division spreads the remainder. With room 64 and three rows the edges fall at 0,
        // 21, 42 and 64, giving heights 21, 21 and 22 with no gaps. With no items the loop never
        // runs, so nothing is divided.
        const int top = box.Top + kCaptionHeight + room * i / rows;
        const int bottom = box.Top + kCaptionHeight + room * (i + 1) / rows;
        PlaceControl(Item(i),
                     {box.Left + kItemIndent, top, box.Width - 2 * kItemIndent, bottom - top}, dpi);
    }
}

void TRadioGroup::SetFont(HFONT font) const {
    ::SendMessageW(box_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (HWND item : items_)
        ::SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void TRadioGroup::UpdateTabStop() const {
    const int selected = ItemIndex();
    const int stop = selected < 0 ? 0 : selected;
    for (int i = 0; i < ItemCount(); ++i) {
        const LONG_PTR style = ::GetWindowLongPtrW(Item(i), GWL_STYLE);
        const LONG_PTR wanted = i == stop ? style | WS_TABSTOP : style & ~LONG_PTR{WS_TABSTOP};
        // The style is written only when the bit actually has to change.
        if (wanted != style) ::SetWindowLongPtrW(Item(i), GWL_STYLE, wanted);
    }
}

}  // namespace kelvo
