// The status area under the log while a batch runs: files done of all with the
// failures so far, a bar that moves within each file, and the stop button (Esc
// too). Hidden when no batch runs, so the window then looks as designed.
#pragma once

#include <windows.h>

#include "core/batch_host.h"

namespace kelvo {

class TBatchStatusArea {
public:
    // Its controls are children of `parent`; the button sends `stopCommand`.
    TBatchStatusArea(HWND parent, int stopCommand);

    // Batches nest; the area shows while any runs.
    void BeginBatch();
    void EndBatch();
    bool Running() const { return depth_ > 0; }

    void Show(const TBatchProgress& progress);

    // Set by the button or Esc; cleared when the last running batch ends.
    bool StopRequested() const { return stopRequested_; }
    void RequestStop();

    // Takes its strip off the bottom of `client` while it shows, and gives
    // back the rest.
    RECT Layout(RECT client, UINT dpi) const;
    void SetFont(HFONT font) const;

private:
    void SetVisible(bool visible) const;

    HWND counts_;
    HWND bar_;
    HWND stopButton_;
    int depth_ = 0;
    bool stopRequested_ = false;
};

}  // namespace kelvo
