/*
 * Shows this status bar only while batches run. BeginBatch and EndBatch count the nesting depth,
 * so the bar appears on the first begin and hides on the last end. Show writes the counts and the
 * in-file progress. RequestStop can come from the button or from Esc, and it sets the flag that
 * the batch reads through StopRequested until the outermost batch ends.
 */
#include "app/batch_status_area.h"

#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <string>

#include "app/ui_text.h"
#include "platform/exceptions.h"

namespace kelvo {

TBatchStatusArea::TBatchStatusArea(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    Counts = new QLabel(this);
    Bar = new QProgressBar(this);
    // This range matches TBatchProgress::Permille, so a Permille of 500 fills half the bar.
    Bar->setRange(0, 1000);
    Bar->setTextVisible(false);
    StopButton = new QPushButton(UiText(ui::StopButton), this);
    addWidget(Counts);
    addWidget(Bar, 1);
    addPermanentWidget(StopButton);
    connect(StopButton, &QPushButton::clicked, this, [this] { RequestStop(); });
    // Esc anywhere in the window, but only while the area shows.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), parent);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // Esc is ignored while idle, so it cannot leave a stop request behind for the next batch
        // to find at once.
        if (Running()) RequestStop();
    });
    hide();
}

void TBatchStatusArea::BeginBatch() {
    // Only the outermost begin resets the widgets; a nested begin keeps the outer batch's display
    // and any stop request.
    if (depth_++ == 0) {
        Counts->clear();
        Bar->setValue(0);
        StopButton->setText(UiText(ui::StopButton));
        StopButton->setEnabled(true);
        show();
    }
}

void TBatchStatusArea::EndBatch() {
    // An unmatched EndBatch at depth 0 does nothing; only the outermost end clears the stop
    // request and hides the area.
    if (depth_ == 0 || --depth_ > 0) return;
    stopRequested_ = false;
    hide();
}

void TBatchStatusArea::Show(const TBatchProgress& progress) {
    const std::string done = std::to_string(progress.Done);
    const std::string total = std::to_string(progress.Total);
    Counts->setText(UiText(progress.Failed == 0
                               ? FormatText(ui::BatchCounts, {done, total})
                               : FormatText(ui::BatchCountsWithFailures,
                                            {done, total, std::to_string(progress.Failed)})));
    Bar->setValue(progress.Permille);
}

void TBatchStatusArea::RequestStop() {
    stopRequested_ = true;
    StopButton->setEnabled(false);
    StopButton->setText(UiText(ui::Stopping));
}

}  // namespace kelvo
