// TForm1: the main window. Its log shows what batches do; a drop of files on
// it runs a batch; it remembers its placement and holds the options dialog's
// settings. It is the batch's host.
#pragma once

#include <QMainWindow>
#include <string>
#include <vector>

#include "core/batch_host.h"

class QAction;
class QMenu;
class QMenuBar;
class QPlainTextEdit;

namespace kelvo {

class TFileDrop;
class TForm2;

class TForm1 : public QMainWindow, public IBatchHost {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QPlainTextEdit* Memo1;
    TFileDrop* FileDrop1;
    QMenuBar* MainMenu1;
    QMenu* ool1;
    QAction* O1;
    QMenu* N2e1;
    QAction* Exit1;

    // The options dialog, created hidden beside this window.
    TForm2* Form2 = nullptr;
    std::string IniFileName;

    // The settings file (beside the executable, or the user's own for an
    // installed copy): placement, fitted onto the screen, then the options.
    void InitializeFromSettings(const std::string& executablePath);

    void FileDrop1DropFiles(int X, int Y, const std::vector<std::string>& fnames);
    // Files named on the command line: one batch with them, as if dropped, from
    // the event loop once the window has been shown.
    void DropFilesWhenShown(std::vector<std::string> fnames);
    // Saves the placement; false (the window stays) when that fails.
    bool FormCloseQuery();
    // Ends the program without the close query, so the placement is not saved.
    void Exit1Click();
    void O1Click();

    void LoadOptions();
    void SaveOptions();

    // IBatchHost
    void AppendLog(const std::string& line) override;
    bool Ask(const std::string& question) override;
    void Warn(const std::string& warning) override;
    void BeginBusyCursor() override;
    void EndBusyCursor() override;
    void ProcessPendingEvents() override;
    std::string DecimalSeparator() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::vector<std::string> filesWhenShown_;
};

}  // namespace kelvo
