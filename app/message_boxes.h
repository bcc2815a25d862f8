// The program's message boxes: a warning, a Yes/No confirmation (Yes the
// default, Escape answering No) and the error box for failures, centred on the
// screen.
#pragma once

#include <QString>
#include <memory>

class QMessageBox;

namespace kelvo {

// Built apart from showing them so that their make-up can be checked.
std::unique_ptr<QMessageBox> MakeWarningBox(const QString& text);
std::unique_ptr<QMessageBox> MakeConfirmationBox(const QString& text);
std::unique_ptr<QMessageBox> MakeErrorBox(const QString& text);

void ShowWarning(const QString& text);
// True for Yes.
bool AskYesNo(const QString& text);
void ShowError(const QString& text);

}  // namespace kelvo
