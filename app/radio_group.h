// TRadioGroup: a captioned group of radio buttons whose selection is an item
// index, -1 when none is selected. The group is one stop of the Tab key, on its
// selected item (the first when none is); the arrow keys move within it.
#pragma once

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace kelvo {

class TRadioGroup : public QGroupBox {
    Q_OBJECT

public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent);

    int ItemIndex() const;
    // Below -1 gives -1 (no selection); at or past the item count, the last item.
    void SetItemIndex(int value);
    int ItemCount() const { return static_cast<int>(buttons_.size()); }
    QRadioButton* Item(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

private:
    void UpdateTabStop();

    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
};

}  // namespace kelvo
