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
class QTimer;

namespace kelvo {

class TStopSignals;
class TBatchStatusArea;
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
    QAction* Open1;
    QAction* Exit1;
    TBatchStatusArea* BatchStatus;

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
    // Files another start of the program handed over: the window comes forward
    // and converts them as a drop, from the event loop.
    void TakeHandedOverFiles(const std::vector<std::string>& fnames);
    // Saves the placement; false (the window stays) when that fails for the
    // first time, which it reports; true after that, the report not repeated.
    bool FormCloseQuery();
    // Ends the program without the close query, so the placement is not saved.
    // During a batch the window stays, finishing, and the program ends with it.
    void Exit1Click();
    // Bitmaps chosen in a file dialog go the way of a drop.
    void Open1Click();
    // True from a close or quit during a batch until the program ends.
    bool Finishing() const { return finishing_; }
    // A stop signal (SIGINT, SIGTERM, SIGHUP) stops the running batches as
    // 中止 does, closes open dialogs, and then ends the program with 128 + the
    // signal; the placement is not saved.
    void EndOnStopSignals(const TStopSignals& stops);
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
    void BeginBatchStatus() override;
    void ShowBatchProgress(const TBatchProgress& progress) override;
    void EndBatchStatus() override;
    bool StopRequested() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Ends the program now, or once the running batch has ended.
    void EndWhenIdle();
    // The first stop signal received, 0 before any.
    int StopSignal() const;
    void CheckStopSignal();

    std::vector<std::string> filesWhenShown_;
    bool finishing_ = false;
    bool unsavedPlacementReported_ = false;
    const TStopSignals* stopSignals_ = nullptr;
    QTimer* stopSignalTimer_ = nullptr;
};

}  // namespace kelvo
