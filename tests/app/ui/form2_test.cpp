// The options dialog's make-up, its radio groups' item index rule, and the
// font standing in for the specified one.
#include "app/form2.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

#include "app/font_setup.h"
#include "app/radio_group.h"
#include "tests/app/ui/modal_answer.h"

namespace kelvo {
namespace {

// Item texts in index order, for comparison with the expected list.
QStringList Items(const TRadioGroup& group) {
    QStringList items;
    for (int i = 0; i < group.ItemCount(); ++i) items << group.Item(i)->text();
    return items;
}

// Minimum, maximum and current size are all 390 by 230, so the dialog cannot be resized.
TEST(Form2, ControlsAsDesigned) {
    TForm2 dialog;
    EXPECT_EQ(dialog.windowTitle(), "Kelvoの設定");
    EXPECT_EQ(dialog.size(), QSize(390, 230));
    EXPECT_EQ(dialog.minimumSize(), QSize(390, 230));
    EXPECT_EQ(dialog.maximumSize(), QSize(390, 230));
    EXPECT_EQ(dialog.font().family(), "ＭＳ Ｐゴシック");
    EXPECT_EQ(dialog.font().pixelSize(), 12);

    struct Group {
        TRadioGroup* group;
        QString caption;
        QStringList items;
        QRect place;
    };
    const Group groups[] = {
        {dialog.RadioGroupFilter,
         "フィルター",
         {"Just (遅いが高圧縮率)", "None (早いが低圧縮率)", "Sub", "Up", "Avg", "Paeth"},
         {8, 8, 161, 141}},
        {dialog.RadioGroupCompressLevel,
         "圧縮レベル",
         {"速度優先", "標準", "圧縮率優先"},
         {176, 8, 97, 81}},
        {dialog.RadioGroupInterlace, "インターレース", {"なし", "Adam7"}, {280, 8, 101, 57}},
    };
    for (const Group& g : groups) {
        EXPECT_EQ(g.group->title(), g.caption);
        EXPECT_EQ(Items(*g.group), g.items);
        EXPECT_EQ(g.group->geometry(), g.place) << g.caption.toStdString();
    }
    EXPECT_EQ(dialog.CheckBoxAdjustTimeStamp->text(),
              "タイムスタンプを変換前のBMPファイルにあわせる");
    EXPECT_EQ(dialog.CheckBoxAdjustTimeStamp->geometry(), QRect(8, 164, 281, 17));
    EXPECT_EQ(dialog.BitBtn1->text(), "OK");
    EXPECT_EQ(dialog.BitBtn1->geometry(), QRect(52, 196, 75, 25));
    EXPECT_TRUE(dialog.BitBtn1->isDefault());
    EXPECT_EQ(dialog.BitBtn2->text(), "キャンセル");
    EXPECT_EQ(dialog.BitBtn2->geometry(), QRect(172, 196, 93, 25));
}

// Each step starts from the previous expected widget and walks the focus chain, skipping widgets
// that take no focus, such as the group boxes.
TEST(Form2, TabOrderRunsFilterCompressionCheckBoxOkCancelInterlace) {
    TForm2 dialog;
    QWidget* expected[] = {dialog.RadioGroupFilter->Item(5),
                           dialog.RadioGroupCompressLevel->Item(0),
                           dialog.RadioGroupCompressLevel->Item(1),
                           dialog.RadioGroupCompressLevel->Item(2),
                           dialog.CheckBoxAdjustTimeStamp,
                           dialog.BitBtn1,
                           dialog.BitBtn2,
                           dialog.RadioGroupInterlace->Item(0)};
    for (std::size_t i = 1; i < std::size(expected); ++i) {
        QWidget* next = expected[i - 1]->nextInFocusChain();
        // If every widget in the chain took focus, the first one after the previous widget would
        // be compared as it is.
        while (next != expected[i] && next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        EXPECT_EQ(next, expected[i]) << "after step " << i;
    }
}

// Interlace is set to -1, so it has no selection.
TEST(Form2, TabIntoARadioGroupLandsOnItsSelectedItem) {
    TForm2 dialog;
    dialog.RadioGroupFilter->SetItemIndex(2);
    dialog.RadioGroupCompressLevel->SetItemIndex(1);
    dialog.RadioGroupInterlace->SetItemIndex(-1);
    dialog.show();
    // The dialog is made the active window so that focus changes actually move.
    QApplication::setActiveWindow(&dialog);
    dialog.BitBtn1->setFocus(Qt::OtherFocusReason);
    const auto press = [&](Qt::KeyboardModifiers modifiers) {
        // Shift+Tab arrives as Key_Backtab, so that is the key sent for it.
        const int key = modifiers & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab;
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
        return QApplication::focusWidget();
    };
    // From Cancel the Tab goes to Interlace, the last stop, then wraps to the filter group.
    EXPECT_EQ(press(Qt::NoModifier), dialog.BitBtn2);
    // A group without a selection takes the Tab on its first item.
    EXPECT_EQ(press(Qt::NoModifier), dialog.RadioGroupInterlace->Item(0));
    EXPECT_EQ(press(Qt::NoModifier), dialog.RadioGroupFilter->Item(2));
    EXPECT_EQ(press(Qt::NoModifier), dialog.RadioGroupCompressLevel->Item(1));
    EXPECT_EQ(press(Qt::NoModifier), dialog.CheckBoxAdjustTimeStamp);
    EXPECT_EQ(press(Qt::ShiftModifier), dialog.RadioGroupCompressLevel->Item(1));

    // The arrow keys move the selection, and the Tab stop with it.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &down);
    EXPECT_EQ(dialog.RadioGroupCompressLevel->ItemIndex(), 2);
    EXPECT_EQ(QApplication::focusWidget(), dialog.RadioGroupCompressLevel->Item(2));
    EXPECT_EQ(press(Qt::ShiftModifier), dialog.RadioGroupFilter->Item(2));
    EXPECT_EQ(press(Qt::NoModifier), dialog.RadioGroupCompressLevel->Item(2));
}

// The same dialog is run twice, so accepting does not stop a later Escape from rejecting it.
TEST(Form2, OkAcceptsEscapeRejects) {
    TForm2 dialog;
    test::AnswerNextModal([&](QWidget*) { dialog.BitBtn1->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    test::AnswerNextModal([](QWidget* modal) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &escape);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

// Worked cases: 3 and 99 clamp to 2 in a three-item group, and -7 becomes -1; at most one item is
// ever checked, and none at -1.
TEST(RadioGroup, ItemIndexClampsAndMinusOneSelectsNothing) {
    QWidget parent;
    TRadioGroup group("g", {"a", "b", "c"}, &parent);
    EXPECT_EQ(group.ItemIndex(), -1);
    struct Case {
        int set, expected;
    };
    // The order matters: -1 comes after 2 to show that a selection is cleared, and 0 after -1 to
    // show that one can be set again.
    for (const Case c :
         {Case{1, 1}, Case{3, 2}, Case{99, 2}, Case{-1, -1}, Case{0, 0}, Case{-7, -1}}) {
        group.SetItemIndex(c.set);
        EXPECT_EQ(group.ItemIndex(), c.expected) << c.set;
        int checked = 0;
        for (int i = 0; i < group.ItemCount(); ++i) checked += group.Item(i)->isChecked();
        EXPECT_EQ(checked, c.expected < 0 ? 0 : 1) << c.set;
    }
}

TEST(FormFont, SpecifiedNameResolvesToIpaPGothic) {
    // QFontInfo reports the font actually resolved, so this checks what is rendered, not just the
    // requested name.
    const QFontInfo info(FormFont());
    EXPECT_EQ(info.family(), "IPAPGothic");
    EXPECT_EQ(info.pixelSize(), 12);
}

}  // namespace
}  // namespace kelvo
