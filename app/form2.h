// TForm2: the options dialog. Its controls are the live store of the encoder
// options: batches read them at every drop.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace kelvo {

class TRadioGroup;

class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);

    TRadioGroup* RadioGroupFilter;
    TRadioGroup* RadioGroupCompressLevel;
    QCheckBox* CheckBoxAdjustTimeStamp;
    QPushButton* BitBtn1;  // OK
    QPushButton* BitBtn2;  // Cancel
    TRadioGroup* RadioGroupInterlace;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace kelvo
