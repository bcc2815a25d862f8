/*
 * Runs the main window as the batch host. Drops, the Open dialog, command-line files and
 * handed-over files all go through FileDrop1DropFiles, which runs one batch with a snapshot of the
 * options dialog. The batch calls back through the IBatchHost methods for the log, questions, the
 * cursor, status and stop checks. A close or quit during a batch sets finishing_ and leaves the
 * exit to EndBatchStatus. A polled stop signal either exits at once with 128 plus the signal, or
 * lets the running batch stop and exit when its status ends.
 */
#include "app/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>
#include <utility>

#include "app/batch_status_area.h"
#include "app/file_drop.h"
#include "app/font_setup.h"
#include "app/form2.h"
#include "app/form_placement.h"
#include "app/message_boxes.h"
#include "app/option_controls.h"
#include "app/ui_text.h"
#include "app/window_frame.h"
#include "core/batch_driver.h"
#include "core/settings_location.h"
#include "platform/stop_signals.h"

namespace kelvo {

namespace {

// The exit status is this base plus the signal number, so SIGTERM (15) gives 143.
constexpr int kExitSignalBase = 128;
// How often an idle window looks for a stop signal; a batch looks at every wait.
constexpr int kStopSignalPollMs = 100;

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(UiText(ui::MainCaption));
    setFont(FormFont());
    // This is the initial normal frame; InitializeFromSettings may replace it with the saved
    // placement.
    TWindowFrame::Of(*this).SetNormalFrame(QRect(202, 114, 561, 363));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    // Drops belong to the window as a whole, not to the text.
    Memo1->setAcceptDrops(false);
    // The viewport refuses drops as well, so a drag over the text reaches the window's TFileDrop
    // filter.
    Memo1->viewport()->setAcceptDrops(false);
    Memo1->setPlainText(UiText(ui::InitialLog));
    setCentralWidget(Memo1);
    BatchStatus = new TBatchStatusArea(this);
    setStatusBar(BatchStatus);

    FileDrop1 = new TFileDrop(this);
    // The drop point is passed along but not used by the handler.
    FileDrop1->OnDropFiles = [this](int X, int Y, const std::vector<std::string>& fnames) {
        FileDrop1DropFiles(X, Y, fnames);
    };
    FileDrop1->SetEnabled(true);

    MainMenu1 = menuBar();
    N2e1 = MainMenu1->addMenu(UiText(ui::FileMenu));
    Open1 = N2e1->addAction(UiText(ui::OpenItem));
    Open1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(Open1, &QAction::triggered, this, [this] { Open1Click(); });
    N2e1->addSeparator();
    Exit1 = N2e1->addAction(UiText(ui::ExitItem));
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
    ool1 = MainMenu1->addMenu(UiText(ui::ToolsMenu));
    O1 = ool1->addAction(UiText(ui::OptionsItem));
    connect(O1, &QAction::triggered, this, [this] { O1Click(); });
}

TForm1::~TForm1() = default;

void TForm1::InitializeFromSettings(const std::string& executablePath) {
    // The order matters: the placement is loaded before fitting, so a saved frame is pulled onto
    // the current screen. LoadOptions dereferences Form2, which must already be set.
    IniFileName = LocateSettingsFile(executablePath);
    LoadFormPlacement(IniFileName, "desktop", *this);
    FitFormToScreen(*this);
    LoadOptions();
}

void TForm1::FileDrop1DropFiles(int /*X*/, int /*Y*/, const std::vector<std::string>& fnames) {
    // A window that is finishing, or stopping on a signal, takes no new work.
    if (finishing_ || StopSignal() != 0) return;
    try {
        // Form2 must be set. Errors from the batch are shown in a box instead of escaping into the
        // Qt event loop.
        RunBatch(*this, OptionsSnapshot(*Form2), fnames);
    } catch (const std::exception& e) {
        ShowError(Text(e.what()));
    }
}

void TForm1::DropFilesWhenShown(std::vector<std::string> fnames) {
    // The list is only stored here and showEvent queues it. A second call before showing replaces
    // the earlier list.
    filesWhenShown_ = std::move(fnames);
}

void TForm1::TakeHandedOverFiles(const std::vector<std::string>& fnames) {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    // The window still comes forward when no files came, so a bare second start only activates it.
    if (fnames.empty()) return;
    // The lambda holds its own copy of the list, so the queued batch runs from the event loop
    // after this call returns.
    QMetaObject::invokeMethod(
        this, [this, fnames] { FileDrop1DropFiles(0, 0, fnames); }, Qt::QueuedConnection);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (filesWhenShown_.empty()) return;
    // std::exchange empties filesWhenShown_, so showing the window again, for example after a
    // restore, does not rerun the batch.
    QMetaObject::invokeMethod(
        this,
        [this, fnames = std::exchange(filesWhenShown_, {})] { FileDrop1DropFiles(0, 0, fnames); },
        Qt::QueuedConnection);
}

bool TForm1::FormCloseQuery() {
    try {
        // The folder is made first so a first save can succeed; any failure throws and is handled
        // below.
        CreateSettingsFolder(IniFileName);
        SaveFormPlacement(IniFileName, "desktop", *this);
        return true;
    } catch (const std::exception& e) {
        // Said once, with the window kept for the user to act on it; a later
        // close ends the program even while the file still cannot be written.
        if (unsavedPlacementReported_) return true;
        unsavedPlacementReported_ = true;
        ShowError(Text(e.what()));
        return false;
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A first failed save keeps the window open and does not end the program.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // A running batch is finished in sight, stoppable, before the program ends.
    if (BatchStatus->Running()) {
        // The close is refused so the window stays in sight; EndWhenIdle marks it finishing and
        // EndBatchStatus exits later.
        event->ignore();
    } else {
        event->accept();
    }
    // This is reached after an accepted close too; with no batch running it leaves the event loop
    // at once with status 0.
    EndWhenIdle();
}

void TForm1::Exit1Click() {
    EndWhenIdle();
}

void TForm1::EndOnStopSignals(const TStopSignals& stops) {
    stopSignals_ = &stops;
    // The timer is made only once; a later call just switches the signal source and restarts
    // polling.
    if (!stopSignalTimer_) {
        stopSignalTimer_ = new QTimer(this);
        connect(stopSignalTimer_, &QTimer::timeout, this, [this] { CheckStopSignal(); });
    }
    stopSignalTimer_->start(kStopSignalPollMs);
}

int TForm1::StopSignal() const {
    // Returns 0 until EndOnStopSignals has been called.
    return stopSignals_ ? stopSignals_->Received() : 0;
}

// A running batch sees the signal at its next wait and stops; it waits only in
// its own loop, so the dialogs opened inside it are closed first.
void TForm1::CheckStopSignal() {
    const int signal = StopSignal();
    if (signal == 0) return;
    if (!BatchStatus->Running()) {
        // While idle, the program exits now with 128 plus the signal, skipping the close query, so
        // the placement is not saved.
        QCoreApplication::exit(kExitSignalBase + signal);
        return;
    }
    // Only a modal QDialog is rejected, which returns its exec to the batch so it sees the signal
    // at its next wait.
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
}

void TForm1::EndWhenIdle() {
    if (!BatchStatus->Running()) {
        QCoreApplication::exit(0);
        return;
    }
    // From here no drop or Open starts new work. The batch already running goes on, and
    // EndBatchStatus exits when it ends.
    finishing_ = true;
    setWindowTitle(UiText(ui::FinishingCaption));
    FileDrop1->SetEnabled(false);
    Open1->setEnabled(false);
}

void TForm1::Open1Click() {
    QFileDialog dialog(this, UiText(ui::OpenDialogTitle));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // The file system tells letter case apart; bitmaps are named in any case.
    dialog.setNameFilter(UiText(ui::BitmapFiles) + QStringLiteral(" (*.[bB][mM][pP])"));
    if (dialog.exec() != QDialog::Accepted) return;
    std::vector<std::string> fnames;
    for (const QString& name : dialog.selectedFiles())
        fnames.push_back(QFile::encodeName(name).toStdString());
    // Taking the drop path means the finishing and stop-signal checks apply here as well.
    FileDrop1DropFiles(0, 0, fnames);
}

void TForm1::O1Click() {
    try {
        LoadOptions();
        // The controls are refreshed from the settings file before the dialog opens, discarding
        // edits left by an earlier cancel; only OK writes them back.
        if (Form2->exec() == QDialog::Accepted) SaveOptions();
    } catch (const std::exception& e) {
        ShowError(Text(e.what()));
    }
}

void TForm1::LoadOptions() {
    kelvo::LoadOptions(TIniFile(IniFileName), *Form2);
}

void TForm1::SaveOptions() {
    // The folder must exist before the settings file is opened for writing.
    CreateSettingsFolder(IniFileName);
    TIniFile ini(IniFileName);
    kelvo::SaveOptions(ini, *Form2);
}

void TForm1::AppendLog(const std::string& line) {
    Memo1->appendPlainText(Text(line));
}

bool TForm1::Ask(const std::string& question) {
    // A question closed by a stop signal is a No.
    return AskYesNo(Text(question)) && StopSignal() == 0;
}

void TForm1::Warn(const std::string& warning) {
    ShowWarning(Text(warning));
}

void TForm1::BeginBusyCursor() {
    // Qt override cursors stack, so each BeginBusyCursor needs exactly one matching EndBusyCursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TForm1::EndBusyCursor() {
    QApplication::restoreOverrideCursor();
}

void TForm1::ProcessPendingEvents() {
    // This runs the event loop inside the batch, which is how drops, menu actions, Esc and the
    // stop-signal timer reach a running batch.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TForm1::BeginBatchStatus() {
    BatchStatus->BeginBatch();
}

void TForm1::ShowBatchProgress(const TBatchProgress& progress) {
    BatchStatus->Show(progress);
}

void TForm1::EndBatchStatus() {
    BatchStatus->EndBatch();
    // Only the last of nested batches decides on exit. A stop signal wins over a pending finish
    // with status 0.
    if (BatchStatus->Running()) return;
    if (const int signal = StopSignal(); signal != 0) {
        QCoreApplication::exit(kExitSignalBase + signal);
    } else if (finishing_) {
        QCoreApplication::exit(0);
    }
}

bool TForm1::StopRequested() const {
    // Either the button or Esc, or a stop signal, stops the batch.
    return BatchStatus->StopRequested() || StopSignal() != 0;
}

std::string TForm1::DecimalSeparator() const {
    // The system locale's decimal point, for the batch to use when it formats numbers.
    return QLocale::system().decimalPoint().toStdString();
}

}  // namespace kelvo
