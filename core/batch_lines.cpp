#include "core/batch_lines.h"

#include <cmath>

#include "platform/exceptions.h"

namespace kelvo {

std::string BatchSummaryLine(std::size_t converted, std::size_t failed, std::size_t notConverted) {
    std::string line =
        FormatText(msg::BatchSummary, {std::to_string(converted), std::to_string(failed)});
    if (notConverted > 0) {
        line += FormatText(msg::NotConvertedCount, {std::to_string(notConverted)});
    }
    return line;
}

std::string FormatSeconds(double seconds, std::string_view decimalSeparator) {
    const long long hundredths = std::llround(seconds * 100.0);
    const long long magnitude = hundredths < 0 ? -hundredths : hundredths;
    std::string text = hundredths < 0 ? "-" : "";
    text += std::to_string(magnitude / 100);
    text += decimalSeparator;
    const long long fraction = magnitude % 100;
    if (fraction < 10) text += '0';
    text += std::to_string(fraction);
    return text;
}

}  // namespace kelvo
