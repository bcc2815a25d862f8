/*
 * Builds the closing, summary, dry-run and stop lines from the run's totals, and judges with
 * AllWell whether the run had no failure.
 */
#include "cli/summary.h"

#include "cli/signal_name.h"
#include "core/batch_lines.h"
#include "platform/exceptions.h"

namespace kelvo {

namespace {

std::string Count(std::string_view pattern, int count) {
    return FormatText(pattern, {std::to_string(count)});
}

}  // namespace

std::string ClosingLine(double seconds) {
    return FormatText(msg::ConversionFinished, {FormatSeconds(seconds, ".")});
}

std::string SummaryLine(const TSummary& summary) {
    const TRunTotals& totals = summary.Totals;
    std::string extra;
    // The optional counts follow in this order, each only when it applies; up to date shows even
    // at 0 once asked for, and not converted whenever stopped.
    if (summary.UpToDate >= 0) extra += Count(msg::UpToDateCount, summary.UpToDate);
    if (totals.Incomplete > 0) extra += Count(msg::IncompleteCount, totals.Incomplete);
    if (totals.Skipped > 0) extra += Count(msg::SkippedCount, totals.Skipped);
    if (summary.Stopped) extra += Count(msg::NotConvertedCount, totals.NotConverted);
    if (totals.NotTrashed > 0) extra += Count(msg::NotTrashedCount, totals.NotTrashed);
    return FormatText(
        msg::RunSummary,
        {std::to_string(totals.Converted), std::to_string(totals.Failed + summary.FolderFailures),
         extra, std::to_string(totals.BytesRead), std::to_string(totals.BytesWritten)});
}

bool AllWell(const TSummary& summary) {
    const TRunTotals& totals = summary.Totals;
    // Skipped files and a stop do not count here; the caller turns a stop into its own exit
    // status.
    return totals.Failed == 0 && totals.Incomplete == 0 && totals.NotTrashed == 0 &&
           summary.FolderFailures == 0;
}

std::string DryRunSummaryLine(std::size_t files, int upToDate) {
    return FormatText(msg::DryRunSummary,
                      {std::to_string(files),
                       upToDate >= 0 ? Count(msg::UpToDateCount, upToDate) : std::string()});
}

std::string StoppedLine(int signal) {
    return FormatText(msg::Stopped, {SignalName(signal)});
}

}  // namespace kelvo
