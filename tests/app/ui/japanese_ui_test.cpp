// What the user reads besides the forms: Qt's own texts from its Japanese
// translation, and the forms' proportional font in pop-up menus and message
// boxes, as the program sets up its application (the tests' main does alike).
#include "app/japanese_ui.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>

#include "app/form1.h"
#include "app/message_boxes.h"

namespace kelvo {
namespace {

QStringList ActionTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator()) texts << action->text().section('\t', 0, 0);
    return texts;
}

TEST(JapaneseUi, TheLogsContextMenuIsInJapanese) {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ja.qm"))
        GTEST_SKIP() << "Qt's Japanese translation (qt6-translations-l10n) is not installed";
    TForm1 form1;
    const std::unique_ptr<QMenu> menu(form1.Memo1->createStandardContextMenu());
    const QStringList texts = ActionTexts(*menu);
    EXPECT_TRUE(texts.contains("コピー(&C)")) << texts.join(", ").toStdString();
    EXPECT_TRUE(texts.contains("すべてを選択")) << texts.join(", ").toStdString();
}

void ExpectFormFont(const QWidget& widget, const char* what) {
    const QFontInfo info(widget.font());
    EXPECT_EQ(info.family().toStdString(), "IPAPGothic") << what;
    EXPECT_FALSE(info.fixedPitch()) << what;
    EXPECT_EQ(info.pixelSize(), 12) << what;
}

TEST(JapaneseUi, PopUpsUseTheFormsProportionalFont) {
    TForm1 form1;
    const std::unique_ptr<QMenu> context(form1.Memo1->createStandardContextMenu());
    ExpectFormFont(*context, "the log's context menu");
    ExpectFormFont(*form1.N2e1, "the File menu");
    const auto box = MakeConfirmationBox("同時に2枚ずつ画像を変換しますか？");
    ExpectFormFont(*box, "a message box");
    for (const QLabel* label : box->findChildren<QLabel*>()) ExpectFormFont(*label, "its text");
}

}  // namespace
}  // namespace kelvo
