// Runs the conversions of one command line, a given number at a time, each on
// the program's conversion worker (and, with --verify, a check after it), and
// writes their lines. Only the calling thread writes, one whole line at a time,
// so lines never mix; start lines come in file order.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/convert_options.h"

namespace kelvo {

struct TRunSettings {
    TConvertOptions Options;
    int Jobs = 1;  // processors to use; more than the files: the spare ones compress
    bool Verify = false;
    bool Quiet = false;  // no start lines
};

struct TRunTotals {
    int Converted = 0;
    int Failed = 0;
    std::uint64_t BytesRead = 0;     // of the bitmaps converted
    std::uint64_t BytesWritten = 0;  // of their PNG files
};

// Start lines go to `out`, failure lines to `err`.
TRunTotals RunConversions(const std::vector<std::string>& files, const TRunSettings& settings,
                          std::ostream& out, std::ostream& err);

}  // namespace kelvo
