#include "app/batch_status_area.h"

#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

namespace kelvo {

TBatchStatusArea::TBatchStatusArea(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    Counts = new QLabel(this);
    Bar = new QProgressBar(this);
    Bar->setRange(0, 1000);
    Bar->setTextVisible(false);
    StopButton = new QPushButton(QString::fromUtf8(msg::StopButton), this);
    addWidget(Counts);
    addWidget(Bar, 1);
    addPermanentWidget(StopButton);
    connect(StopButton, &QPushButton::clicked, this, [this] { RequestStop(); });
    // Esc anywhere in the window, but only while the area shows.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), parent);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (Running()) RequestStop();
    });
    hide();
}

void TBatchStatusArea::BeginBatch() {
    if (depth_++ == 0) {
        Counts->clear();
        Bar->setValue(0);
        StopButton->setText(QString::fromUtf8(msg::StopButton));
        StopButton->setEnabled(true);
        show();
    }
}

void TBatchStatusArea::EndBatch() {
    if (depth_ == 0 || --depth_ > 0) return;
    stopRequested_ = false;
    hide();
}

void TBatchStatusArea::Show(const TBatchProgress& progress) {
    const QString done = QString::number(progress.Done);
    const QString total = QString::number(progress.Total);
    Counts->setText(progress.Failed == 0 ? QString::fromUtf8(msg::BatchCounts).arg(done, total)
                                         : QString::fromUtf8(msg::BatchCountsWithFailures)
                                               .arg(done, total, QString::number(progress.Failed)));
    Bar->setValue(progress.Permille);
}

void TBatchStatusArea::RequestStop() {
    stopRequested_ = true;
    StopButton->setEnabled(false);
    StopButton->setText(QString::fromUtf8(msg::Stopping));
}

}  // namespace kelvo
