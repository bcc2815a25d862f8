// Percent progress shared by the buffered readers and writers: a run reports 0
// at its start, phases share out 99 percent, and 100 comes only at the end.
#pragma once

#include <cstdint>

#include "platform/graphic.h"

namespace kelvo {

class TBitmap;

class TZPKStreamProgress : public TObject {
public:
    // Opens a run: nothing given out yet, 99 percent to share; reports 0.
    void StartProgress();
    // Reports 100.
    void EndProgress();

    // While set, reading or writing through the object does nothing. Only a new
    // start (StartProgress, and StartRead for readers) clears it; a progress
    // report may set it but never clears it, so a stop stays a stop.
    bool Aborted = false;

protected:
    // True asks for a stop. The base never asks.
    virtual bool Progress(std::int32_t Percent);

    // Counts the previous phase as complete and gives the new one `share`
    // percent of what remains (all of it for 0, 100 or more); a `total` of 0
    // counts as 1.
    void OpenProgressPhase(std::int32_t mode, std::int32_t total, std::int32_t share);
    // Reports ProgressBase + increment when that lies above the last report.
    void ReportProgressStep(std::int64_t increment);
    // Steps need a phase to divide by.
    bool InProgressPhase() const { return PhaseTotal != 0; }

    std::int32_t ProgressBase = 0;       // percent at which the current phase began
    std::int32_t ProgressLast = 0;       // last percent reported
    std::int32_t ProgressSpan = 0;       // percent given to the current phase
    std::int32_t ProgressRemaining = 0;  // percent not yet given to any phase
    std::int32_t PhaseTotal = 0;         // the count standing for the whole phase, never 0 in one
    std::int32_t PhaseMode = 0;          // 0: bytes consumed, 1: an index the caller passes
};

// Forwards a percent to the bitmap's OnProgress handler (0 starting, 1 to 99
// running, anything else ending as 100). Always false: the handler cannot ask
// for a stop.
bool ReportBitmapProgress(TBitmap* bitmap, std::int32_t percent);

}  // namespace kelvo
