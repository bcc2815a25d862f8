/*
 * Splits a run's percent among phases. Each new phase gets a share of what remains of the 99
 * percent. Step reports only go out when they rise, and any report answered true sets Aborted.
 * ReportBitmapProgress maps a percent onto a bitmap handler's stages.
 */
#include "png/stream_progress.h"

#include <algorithm>
#include <limits>
#include <string>

#include "bitmap/bitmap.h"

namespace kelvo {

void TZPKStreamProgress::StartProgress() {
    ProgressBase = 0;
    ProgressLast = 0;
    ProgressSpan = 0;
    ProgressRemaining = 99;
    Aborted = false;
    // Aborted is cleared first and then takes the answer to the 0 report, so a subclass can refuse
    // the run at once.
    Aborted = Progress(0);
}

void TZPKStreamProgress::EndProgress() {
    if (Progress(100)) Aborted = true;
}

bool TZPKStreamProgress::Progress(std::int32_t) {
    return false;
}

void TZPKStreamProgress::OpenProgressPhase(std::int32_t mode, std::int32_t total,
                                           std::int32_t share) {
    ProgressBase += ProgressSpan;
    ProgressLast = ProgressBase;
    ProgressRemaining -= ProgressSpan;
    PhaseTotal = total == 0 ? 1 : total;
    PhaseMode = mode;
    // From 99 to give out, shares of 50 and then 0 give spans of 49 and then the remaining 50, the
    // second phase starting at base 49.
    ProgressSpan = share > 0 && share < 100 ? ProgressRemaining * share / 100 : ProgressRemaining;
}

void TZPKStreamProgress::ReportProgressStep(std::int64_t increment) {
    // Clamping in 64 bits keeps a large increment from wrapping to a low or negative percent; a
    // report that does not rise is dropped.
    const std::int64_t percent = std::clamp<std::int64_t>(std::int64_t{ProgressBase} + increment,
                                                          std::numeric_limits<std::int32_t>::min(),
                                                          std::numeric_limits<std::int32_t>::max());
    if (percent <= ProgressLast) return;
    ProgressLast = static_cast<std::int32_t>(percent);
    if (Progress(ProgressLast)) Aborted = true;
}

bool ReportBitmapProgress(TBitmap* bitmap, std::int32_t percent) {
    if (!bitmap || !bitmap->OnProgress()) return false;
    TProgressStage stage = TProgressStage::psRunning;
    if (percent == 0) {
        stage = TProgressStage::psStarting;
    } else if (percent < 1 || percent > 99) {
        stage = TProgressStage::psEnding;
        percent = 100;
    }
    // A copy, so that a handler replacing itself does not pull the call from under it.
    const TProgressEvent handler = bitmap->OnProgress();
    handler(bitmap, stage, static_cast<std::uint8_t>(percent), false, TRect{}, std::string());
    return false;
}

}  // namespace kelvo
