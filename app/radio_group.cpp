/*
 * Builds one QRadioButton for each caption and adds it to an exclusive QButtonGroup with its
 * position as its id. This makes checkedId the item index. Each toggle reruns UpdateTabStop, which
 * gives Tab focus to the selected button alone, or to the first button when none is selected.
 */
#include "app/radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/item_index.h"

namespace kelvo {

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 2, 2);
    layout->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        // The id is the item's position. For example, checking the third button makes ItemIndex
        // return 2.
        group_->addButton(button, i);
        layout->addWidget(button);
        buttons_.push_back(button);
    }
    connect(group_, &QButtonGroup::buttonToggled, this, [this] { UpdateTabStop(); });
    UpdateTabStop();
}

void TRadioGroup::UpdateTabStop() {
    // With no button checked, checkedId is -1, so the stop falls on item 0. With no items, the
    // loop does nothing.
    const int stop = std::max(ItemIndex(), 0);
    for (int i = 0; i < ItemCount(); ++i)
        Item(i)->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

int TRadioGroup::ItemIndex() const {
    return group_->checkedId();
}

void TRadioGroup::SetItemIndex(int value) {
    const int index = ClampItemIndex(value, ItemCount());
    if (index >= 0) {
        buttons_[static_cast<std::size_t>(index)]->setChecked(true);
        return;
    }
    // An exclusive group never lets its last checked button go.
    group_->setExclusive(false);
    for (QRadioButton* button : buttons_) button->setChecked(false);
    group_->setExclusive(true);
    UpdateTabStop();
}

}  // namespace kelvo
