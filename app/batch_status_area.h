// The status area under the log while a batch runs: files done of all with
// the failures so far, a bar that moves within each file, and the stop button
// (Esc too). Hidden when no batch runs, so the window then looks as designed.
#pragma once

#include <QStatusBar>

#include "core/batch_host.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kelvo {

class TBatchStatusArea : public QStatusBar {
    Q_OBJECT

public:
    explicit TBatchStatusArea(QWidget* parent);

    // Batches nest; the area shows while any runs.
    void BeginBatch();
    void EndBatch();
    bool Running() const { return depth_ > 0; }

    void Show(const TBatchProgress& progress);

    // Set by the button or Esc; cleared when the last running batch ends.
    bool StopRequested() const { return stopRequested_; }
    void RequestStop();

    QLabel* Counts;
    QProgressBar* Bar;
    QPushButton* StopButton;

private:
    int depth_ = 0;
    bool stopRequested_ = false;
};

}  // namespace kelvo
