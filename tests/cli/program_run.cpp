/*
 * Starts kelvo-convert with posix_spawnp, giving it a scratch folder whose files hold its standard
 * input, output and error, then reaps it and reads those files back. RunningProgram owns both the
 * folder and the child: the constructor spawns, Wait reaps and collects, and the destructor kills
 * a child not yet reaped before removing the folder. RunKelvoConvert is a spawn followed at once
 * by Wait. The terminal variant sends standard error to a pseudo-terminal and drains it before
 * reaping.
 */
#include "tests/cli/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kelvo::test {

namespace {

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Owns a posix_spawn file-action list so that it is destroyed on every path, including when Spawn
// throws.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// mkdtemp replaces the XXXXXX in place, so the pattern string itself becomes the created folder's
// path, and each run gets its own folder.
std::string ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-run-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Standard input from `inputFile`, output to `outFile`; standard error to
// `errFile`, to output when it is empty, or left to `errFd` when that is given.
pid_t Spawn(const std::vector<std::string>& args, const RunOptions& options,
            const std::string& inputFile, const std::string& outFile, const std::string& errFile,
            int errFd = -1) {
    // A prefix command goes first, so that it, not kelvo-convert, is the program started; for
    // example, prefix {"env"} gives argv env, executable, args.
    std::vector<std::string> argStrings = options.prefix;
    argStrings.push_back(options.executable);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    envStrings.insert(envStrings.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    SpawnActions actions;
    if (!options.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(actions.get(), options.workingFolder.c_str());
    posix_spawn_file_actions_addopen(actions.get(), 0, inputFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), 1, outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error is chosen in this order: a given descriptor (the terminal case), else a dup
    // of descriptor 1 for merged output, which works because the action before this one opens
    // descriptor 1.
    if (errFd >= 0) {
        posix_spawn_file_actions_adddup2(actions.get(), errFd, 2);
    } else if (errFile.empty()) {
        posix_spawn_file_actions_adddup2(actions.get(), 1, 2);
    } else {
        posix_spawn_file_actions_addopen(actions.get(), 2, errFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], actions.get(), nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start " + argStrings.front());
    return pid;
}

int WaitForExit(pid_t pid) {
    int status = 0;
    // Retries when a signal interrupts the wait; an exit caused by a signal is reported as -1.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("lost kelvo-convert");
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

RunningProgram::RunningProgram(const std::vector<std::string>& args, const RunOptions& options)
    : folder_(ScratchFolder()), mergeOutput_(options.mergeOutput) {
    WriteText(folder_ + "/in", options.input);
    pid_ = Spawn(args, options, folder_ + "/in", folder_ + "/out",
                 mergeOutput_ ? std::string() : folder_ + "/err");
}

RunningProgram::~RunningProgram() {
    // A program never waited for is killed and reaped, so no zombie or stray conversion outlives
    // the test; then the scratch files are removed.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        WaitForExit(pid_);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void RunningProgram::Signal(int signal) const {
    ::kill(pid_, signal);
}

ProgramRun RunningProgram::Wait() {
    ProgramRun run;
    run.exitStatus = WaitForExit(pid_);
    // Marks the child as reaped, so the destructor neither signals it nor waits for it again.
    pid_ = -1;
    run.out = ReadText(folder_ + "/out");
    if (!mergeOutput_) run.err = ReadText(folder_ + "/err");
    return run;
}

ProgramRun RunKelvoConvert(const std::vector<std::string>& args, const RunOptions& options) {
    return RunningProgram(args, options).Wait();
}

ProgramRun RunKelvoConvertOnTerminal(const std::vector<std::string>& args) {
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("no pseudo-terminal");
    const std::string folder = ScratchFolder();
    WriteText(folder + "/in", "");
    // Standard error goes to the slave end; the parent closes its own copy so that reading the
    // master can end once the child's descriptors close.
    const pid_t pid = Spawn(args, {}, folder + "/in", folder + "/out", {}, slave);
    ::close(slave);
    ProgramRun run;
    // Read until every end of the terminal is closed, so the program never
    // blocks on a full terminal.
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0) {
            run.err.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            // End of file, or any error other than an interrupt, ends the drain; on Linux the
            // master reports an error once no slave descriptor is open.
            break;
        }
    }
    ::close(master);
    run.exitStatus = WaitForExit(pid);
    run.out = ReadText(folder + "/out");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return run;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each line feed; a last line without one is still kept, and a trailing line
    // feed adds no empty line.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace kelvo::test
