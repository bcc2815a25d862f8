/*
 * Runs one command-line conversion: it parses the arguments, gathers the named files, plans the
 * batch (output folder, shard, update), runs the conversions and closes with the summary line and
 * an exit status. Usage faults give 2, conversion or folder failures 1, a stop by signal 128 plus
 * its number, otherwise 0. The escaping of std::cout and std::cerr lasts as long as Run's
 * TTerminalStreams.
 */
#include "cli/program.h"

#include <chrono>
#include <iostream>
#include <string_view>
#include <vector>

#include "cli/batch_plan.h"
#include "cli/command_line.h"
#include "cli/conversion_runner.h"
#include "cli/file_collection.h"
#include "cli/help_text.h"
#include "cli/name_list.h"
#include "cli/path_patterns.h"
#include "cli/summary.h"
#include "cli/terminal.h"
#include "cli/terminal_text.h"
#include "core/batch_lines.h"
#include "core/conversion_pool.h"
#include "platform/stop_signals.h"

namespace kelvo {

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailures = 1;
constexpr int kExitUsage = 2;
// A stop exits with 128 plus the signal's number, as shells report a process ended by a signal:
// SIGINT, 2, gives 130.
constexpr int kExitSignalBase = 128;

// An explicit choice in line.Progress wins; otherwise the line shows only when not quiet and
// standard error redraws in place.
bool ShowProgress(const TCommandLine& line) {
    if (line.Progress) return *line.Progress;
    return !line.Quiet && StandardErrorIsTerminal();
}

void ReportInputs(const TCollection& collection) {
    for (const TInputNote& note : collection.Notes) {
        const std::string_view pattern = note.Failure ? msg::FolderFailed : msg::InputSkipped;
        std::cerr << FormatText(pattern, {note.Name, note.Reason}) << std::endl;
    }
}

int Run(std::span<const std::string_view> args) {
    TTerminalStreams terminal;
    TCommandLine line;
    TCollection collection;
    // Installed before the tree is walked: a stop while walking a large one
    // ends the run as cleanly as one during the conversions.
    const TStopSignals signals;
    try {
        line = ParseCommandLine(args);
        if (line.Help || line.Version) {
            // Through the raw stream, because the escaping buffer keeps only a write's final line
            // feed, and the help's inner line feeds would show as \x0a.
            terminal.RawOutput() << (line.Help ? HelpText() : VersionText()) << std::flush;
            return kExitSuccess;
        }
        TNamedInputs inputs;
        inputs.Arguments = ExpandPathPatterns(line.Paths);
        inputs.Recursive = line.Recursive;
        if (!line.FilesFrom.empty()) {
            inputs.Listed = ReadNameFile(line.FilesFrom, line.NullSeparated ? '\0' : '\n');
            inputs.ListGiven = true;
        }
        collection = CollectFiles(inputs);
    } catch (const EUsage& e) {
        std::cerr << e.Message() << std::endl;
        return kExitUsage;
    }
    ReportInputs(collection);
    const int inputFailures = collection.Failures();
    // Nothing found and no folder failed: when Searched is false this is a usage error, otherwise
    // the run goes on with an empty batch.
    if (collection.Files.empty() && inputFailures == 0) {
        if (!collection.Searched) {
            std::cerr << msg::NoBitmapFiles << std::endl;
            return kExitUsage;
        }
        // An empty inbox is no fault of the command line.
        if (!line.Quiet) std::cout << msg::NothingToConvert << std::endl;
    }

    TPlanSettings plan;
    plan.OutputDir = line.OutputDir;
    plan.Shard = line.Shard;
    plan.Update = line.Update;
    plan.CheckSources = line.DryRun;
    const TBatchPlan batch = PlanBatch(collection.Files, plan);
    // -1 tells the summary that --update was not asked for.
    const int upToDate = line.Update ? batch.UpToDate : -1;

    TRunSettings settings;
    settings.Options = line.Options;
    // Zero or a negative count means one job per processor.
    settings.Jobs = line.Jobs > 0 ? line.Jobs : static_cast<int>(MachineProcessors());
    settings.Verify = line.Verify;
    settings.Quiet = line.Quiet;
    settings.DryRun = line.DryRun;
    settings.MakeFolders = !line.OutputDir.empty();
    settings.Trash = line.Trash;
    // The progress line draws on the terminal with control characters of its own.
    if (ShowProgress(line) && !line.DryRun) settings.Progress = &terminal.RawError();
    // The runner asks this to learn of a stop; `signals` outlives the call.
    settings.StopRequested = [&signals] { return signals.Received() != 0; };

    const auto start = std::chrono::steady_clock::now();
    TSummary summary;
    summary.Totals = RunConversions(batch.Files, settings, std::cout, std::cerr);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (line.DryRun) {
        // A dry run returns here, before the closing line and the stop report.
        std::cout << DryRunSummaryLine(batch.Files.size(), upToDate) << std::endl;
        // What would fail fails the dry run too, so that a script can check first.
        return summary.Totals.Failed + inputFailures > 0 ? kExitFailures : kExitSuccess;
    }
    summary.FolderFailures = inputFailures;
    summary.UpToDate = upToDate;
    const int signal = signals.Received();
    summary.Stopped = signal != 0;
    if (!line.Quiet) std::cout << ClosingLine(elapsed.count()) << std::endl;
    std::cout << SummaryLine(summary) << std::endl;
    if (signal != 0) {
        std::cerr << StoppedLine(signal) << std::endl;
        return kExitSignalBase + signal;
    }
    return AllWell(summary) ? kExitSuccess : kExitFailures;
}

}  // namespace

int KelvoConvert(std::span<const std::string_view> args) {
    try {
        return Run(args);
    } catch (const std::exception& e) {
        // Run's TTerminalStreams is gone by now and has put std::cerr's own buffer back, so this
        // text is written unescaped.
        std::cerr << e.what() << '\n';
        return kExitFailures;
    }
}

}  // namespace kelvo
