// Runs the built kelvo-convert with arguments and extra environment, and
// collects its exit status and what it wrote; or starts it and lets the test
// signal it while it runs; or runs it with standard error on a terminal.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kelvo::test {

struct ProgramRun {
    int exitStatus = -1;  // -1 when it did not exit normally
    std::string out;      // standard output, or both streams when merged
    std::string err;      // standard error; on a terminal, what the terminal showed
};

struct RunOptions {
    std::vector<std::string> environment;  // "NAME=value" added to ours
    bool mergeOutput = false;              // standard error into the same file as output
    std::string input;                     // standard input
    // Run through this command (e.g. one that changes the user); searched in PATH.
    std::vector<std::string> prefix;
    std::string executable = KELVO_CONVERT_EXECUTABLE;
    std::string workingFolder;  // empty: ours
};

ProgramRun RunKelvoConvert(const std::vector<std::string>& args, const RunOptions& options = {});

// Standard error on a pseudo-terminal, standard output to a file.
ProgramRun RunKelvoConvertOnTerminal(const std::vector<std::string>& args);

// A kelvo-convert running in the background; waited for when it goes.
class RunningProgram {
public:
    explicit RunningProgram(const std::vector<std::string>& args, const RunOptions& options = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    void Signal(int signal) const;
    ProgramRun Wait();

private:
    struct Files;
    pid_t pid_ = -1;
    std::string folder_;
    bool mergeOutput_;
};

// A whole file's bytes; empty when it cannot be read.
std::string ReadText(const std::string& path);

// The lines of `text`, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

}  // namespace kelvo::test
