/*
 * Builds the fixed-size options dialog: three radio groups, a check box, and OK and Cancel buttons
 * at fixed pixel positions. It sets a tab order that steps through every radio item and centres
 * the dialog on the primary screen each time it is shown. OK accepts and Cancel rejects; in both
 * cases the controls keep what was chosen, since callers read them directly.
 */
#include "app/form2.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>

#include "app/font_setup.h"
#include "app/radio_group.h"
#include "app/ui_text.h"

namespace kelvo {

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(UiText(ui::OptionsCaption));
    setFont(FormFont());
    setFixedSize(390, 230);

    RadioGroupFilter = new TRadioGroup(UiText(ui::FilterGroup), UiTexts(ui::FilterItems), this);
    RadioGroupFilter->setGeometry(8, 8, 161, 141);

    RadioGroupCompressLevel =
        new TRadioGroup(UiText(ui::CompressLevelGroup), UiTexts(ui::CompressLevelItems), this);
    RadioGroupCompressLevel->setGeometry(176, 8, 97, 81);

    CheckBoxAdjustTimeStamp = new QCheckBox(UiText(ui::AdjustTimeStamp), this);
    CheckBoxAdjustTimeStamp->setGeometry(8, 164, 281, 17);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              UiText(ui::OkButton), this);
    BitBtn1->setGeometry(52, 196, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    // Escape and the close box reject the dialog as this button does.
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              UiText(ui::CancelButton), this);
    BitBtn2->setGeometry(172, 196, 93, 25);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    RadioGroupInterlace =
        new TRadioGroup(UiText(ui::InterlaceGroup), UiTexts(ui::InterlaceItems), this);
    RadioGroupInterlace->setGeometry(280, 8, 101, 57);

    // Tab order: filter, compression, check box, OK, Cancel, interlace.
    QList<QWidget*> order;
    // Each radio item is its own tab stop, so the order lists the items one by one rather than the
    // group widgets.
    for (TRadioGroup* group : {RadioGroupFilter, RadioGroupCompressLevel}) {
        for (int i = 0; i < group->ItemCount(); ++i) order.push_back(group->Item(i));
    }
    order << CheckBoxAdjustTimeStamp << BitBtn1 << BitBtn2;
    for (int i = 0; i < RadioGroupInterlace->ItemCount(); ++i)
        order.push_back(RadioGroupInterlace->Item(i));
    // Chaining each consecutive pair with setTabOrder(a, b) builds the whole order, with b placed
    // after a.
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The dialog is recentred on every show, replacing any position the user dragged it to. With
    // no primary screen it stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        // Frame geometry includes the decorations, so the whole window, title bar included, is
        // centred.
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
}

}  // namespace kelvo
