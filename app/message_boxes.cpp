/*
 * Builds each box as an application-modal QMessageBox with its title and button captions taken
 * from the window texts, and shows it through one helper that sizes it and centres it on the
 * primary screen before running its modal loop. The Make functions hand back the box unshown,
 * owned by the caller. ShowWarning, AskYesNo and ShowError build a box, run it and drop it, and
 * AskYesNo reads its answer from the button that ended the box.
 */
#include "app/message_boxes.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "app/ui_text.h"

namespace kelvo {

namespace {

std::unique_ptr<QMessageBox> MakeBox(QMessageBox::Icon icon, const QString& title,
                                     const QString& text) {
    auto box = std::make_unique<QMessageBox>(icon, title, text);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

int Exec(QMessageBox& box) {
    // The size is settled first so that frameGeometry holds the final size and the centring uses
    // it. Without a primary screen, the box keeps Qt's own placement.
    box.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->geometry().center());
        box.move(frame.topLeft());
    }
    return box.exec();
}

}  // namespace

std::unique_ptr<QMessageBox> MakeWarningBox(const QString& text) {
    auto box = MakeBox(QMessageBox::Warning, UiText(ui::WarningTitle), text);
    box->setDefaultButton(box->addButton(UiText(ui::OkButton), QMessageBox::AcceptRole));
    return box;
}

std::unique_ptr<QMessageBox> MakeConfirmationBox(const QString& text) {
    auto box = MakeBox(QMessageBox::Question, UiText(ui::ConfirmationTitle), text);
    QPushButton* yes = box->addButton(UiText(ui::YesButton), QMessageBox::YesRole);
    QPushButton* no = box->addButton(UiText(ui::NoButton), QMessageBox::NoRole);
    // Return and Enter pick Yes, and Escape clicks No.
    box->setDefaultButton(yes);
    box->setEscapeButton(no);
    return box;
}

std::unique_ptr<QMessageBox> MakeErrorBox(const QString& text) {
    auto box = MakeBox(QMessageBox::Critical, UiText(ui::ErrorTitle), text);
    box->setDefaultButton(box->addButton(UiText(ui::OkButton), QMessageBox::AcceptRole));
    return box;
}

void ShowWarning(const QString& text) {
    Exec(*MakeWarningBox(text));
}

bool AskYesNo(const QString& text) {
    const auto box = MakeConfirmationBox(text);
    Exec(*box);
    // Only a click on Yes, the default, gives true. Escape clicks No, and any other way of closing
    // the box also gives false.
    return box->clickedButton() == box->defaultButton();
}

void ShowError(const QString& text) {
    Exec(*MakeErrorBox(text));
}

}  // namespace kelvo
