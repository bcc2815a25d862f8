/*
 * Builds the batch's log lines by filling the msg patterns through FormatText. The summary line
 * gains an extra count only where that count is above zero. Elapsed seconds are printed with two
 * decimals and the caller's separator.
 */
#include "core/batch_lines.h"

#include <cmath>

#include "platform/exceptions.h"

namespace kelvo {

namespace {

// Appends the incomplete, skipped and not-converted patterns in that order, each only for a
// non-zero count, so a batch with none of these ends its summary after the failure count.
std::string ExtraCounts(const TBatchCounts& counts) {
    std::string extra;
    const auto add = [&](std::string_view pattern, std::size_t count) {
        if (count > 0) extra += FormatText(pattern, {std::to_string(count)});
    };
    add(msg::IncompleteCount, counts.Incomplete);
    add(msg::SkippedCount, counts.Skipped);
    add(msg::NotConvertedCount, counts.NotConverted);
    return extra;
}

}  // namespace

std::string BatchSummaryLine(const TBatchCounts& counts) {
    return FormatText(msg::BatchSummary,
                      {std::to_string(counts.Converted), std::to_string(counts.Failed)}) +
           ExtraCounts(counts);
}

std::string RowsMissingLine(std::size_t number, std::size_t count, const std::string& source,
                            int missingRows) {
    return FormatText(msg::RowsMissing, {std::to_string(number), std::to_string(count), source,
                                         std::to_string(missingRows)});
}

std::string SkippedLine(std::size_t number, std::size_t count, const std::string& source,
                        const std::string& firstSource) {
    return FormatText(msg::SkippedAsNamedAgain,
                      {std::to_string(number), std::to_string(count), source, firstSource});
}

std::string FormatSeconds(double seconds, std::string_view decimalSeparator) {
    // Rounds to hundredths before splitting, so a carry reaches the whole seconds: 1.996 gives 200
    // hundredths, shown as "2.00" and never as "1.100".
    const long long hundredths = std::llround(seconds * 100.0);
    // The sign is split off so that division and remainder work on a non-negative value: -1.5
    // seconds gives -150, shown as "-1.50".
    const long long magnitude = hundredths < 0 ? -hundredths : hundredths;
    std::string text = hundredths < 0 ? "-" : "";
    text += std::to_string(magnitude / 100);
    text += decimalSeparator;
    const long long fraction = magnitude % 100;
    // Pads the fraction to two digits: 5 hundredths show as "05".
    if (fraction < 10) text += '0';
    text += std::to_string(fraction);
    return text;
}

}  // namespace kelvo
