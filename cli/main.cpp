// kelvo-convert: converts bitmap files to PNG files from the command line, with
// the program's own conversion, options and log lines.
#include <chrono>
#include <iostream>
#include <string_view>
#include <thread>
#include <vector>

#include "core/batch_lines.h"
#include "cli/command_line.h"
#include "cli/conversion_runner.h"
#include "cli/file_collection.h"
#include "cli/help_text.h"
#include "cli/summary.h"

namespace {

// Exit codes as the help text lists them: 0 when all were converted, 1 on failures, 2 on usage
// errors or when there are no bitmap files.
constexpr int kExitSuccess = 0;
constexpr int kExitFailures = 1;
constexpr int kExitUsage = 2;

int ProcessorCount() {
    const unsigned count = std::thread::hardware_concurrency();
    // hardware_concurrency gives 0 when the count is unknown, so at least one job is always run.
    return count == 0 ? 1 : static_cast<int>(count);
}

// Parses the arguments, answers --help and --version before anything else, collects the files,
// runs the conversions and prints the summary. A usage error ends the run with code 2 before any
// file is touched.
int Main(const std::vector<std::string_view>& args) {
    using namespace kelvo;
    TCommandLine line;
    try {
        line = ParseCommandLine(args);
    } catch (const EUsage& e) {
        std::cerr << e.Message() << '\n';
        return kExitUsage;
    }
    if (line.Help) {
        std::cout << HelpText();
        return kExitSuccess;
    }
    if (line.Version) {
        std::cout << VersionText();
        return kExitSuccess;
    }
    const std::vector<std::string> files = CollectFiles(line.Paths, line.Recursive);
    // Finding no bitmap files is treated as a usage error, not as an empty success.
    if (files.empty()) {
        std::cerr << msg::NoBitmapFiles << '\n';
        return kExitUsage;
    }

    TRunSettings settings;
    settings.Options = line.Options;
    // A job count of 0 or less on the command line means one job per processor.
    settings.Jobs = line.Jobs > 0 ? line.Jobs : ProcessorCount();
    settings.Verify = line.Verify;
    settings.Quiet = line.Quiet;
    // The clock starts after the files are collected, so the closing line's time covers only the
    // conversions.
    const auto start = std::chrono::steady_clock::now();
    const TRunTotals totals = RunConversions(files, settings, std::cout, std::cerr);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!line.Quiet) std::cout << ClosingLine(elapsed.count()) << '\n';
    std::cout << SummaryLine(totals) << std::endl;
    return totals.Failed == 0 ? kExitSuccess : kExitFailures;
}

}  // namespace

// Any std::exception that escapes Main is printed and ends the run with the failures code.
int main(int argc, char** argv) {
    try {
        return Main(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return kExitFailures;
    }
}
