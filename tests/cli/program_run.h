// Runs the built kelvo-convert with arguments and extra environment, and
// collects its exit status and what it wrote.
#pragma once

#include <string>
#include <vector>

namespace kelvo::test {

struct ProgramRun {
    int exitStatus = -1;  // -1 when it did not exit normally
    std::string out;      // standard output, or both streams when merged
    std::string err;
};

struct RunOptions {
    std::vector<std::string> environment;  // "NAME=value" added to ours
    bool mergeOutput = false;              // standard error into the same file as output
};

ProgramRun RunKelvoConvert(const std::vector<std::string>& args, const RunOptions& options = {});

// The lines of `text`, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

}  // namespace kelvo::test
