#include "app/form2.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>

#include "app/font_setup.h"
#include "app/radio_group.h"

namespace kelvo {

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Kelvoの設定"));
    setFont(FormFont());
    setFixedSize(390, 230);

    RadioGroupFilter =
        new TRadioGroup(QStringLiteral("フィルター"),
                        {QStringLiteral("Just (遅いが高圧縮率)"),
                         QStringLiteral("None (早いが低圧縮率)"), QStringLiteral("Sub"),
                         QStringLiteral("Up"), QStringLiteral("Avg"), QStringLiteral("Paeth")},
                        this);
    RadioGroupFilter->setGeometry(8, 8, 161, 141);

    RadioGroupCompressLevel = new TRadioGroup(
        QStringLiteral("圧縮レベル"),
        {QStringLiteral("速度優先"), QStringLiteral("標準"), QStringLiteral("圧縮率優先")}, this);
    RadioGroupCompressLevel->setGeometry(176, 8, 97, 81);

    CheckBoxAdjustTimeStamp =
        new QCheckBox(QStringLiteral("タイムスタンプを変換前のBMPファイルにあわせる"), this);
    CheckBoxAdjustTimeStamp->setGeometry(8, 164, 281, 17);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("OK"), this);
    BitBtn1->setGeometry(52, 196, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    // Escape and the close box reject the dialog as this button does.
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("キャンセル"), this);
    BitBtn2->setGeometry(172, 196, 93, 25);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    RadioGroupInterlace = new TRadioGroup(QStringLiteral("インターレース"),
                                          {QStringLiteral("なし"), QStringLiteral("Adam7")}, this);
    RadioGroupInterlace->setGeometry(280, 8, 101, 57);

    // Tab order: filter, compression, check box, OK, Cancel, interlace.
    QList<QWidget*> order;
    for (TRadioGroup* group : {RadioGroupFilter, RadioGroupCompressLevel}) {
        for (int i = 0; i < group->ItemCount(); ++i) order.push_back(group->Item(i));
    }
    order << CheckBoxAdjustTimeStamp << BitBtn1 << BitBtn2;
    for (int i = 0; i < RadioGroupInterlace->ItemCount(); ++i)
        order.push_back(RadioGroupInterlace->Item(i));
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
}

}  // namespace kelvo
