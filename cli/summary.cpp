#include "cli/summary.h"

#include "core/batch_lines.h"
#include "platform/exceptions.h"

namespace kelvo {

std::string ClosingLine(double seconds) {
    return FormatText(msg::ConversionFinished, {FormatSeconds(seconds, ".")});
}

std::string SummaryLine(const TRunTotals& totals) {
    return FormatText(msg::RunSummary,
                      {std::to_string(totals.Converted), std::to_string(totals.Failed),
                       std::to_string(totals.BytesRead), std::to_string(totals.BytesWritten)});
}

}  // namespace kelvo
