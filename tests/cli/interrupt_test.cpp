// kelvo-convert stopped by a signal while it converts: no temporary file stays,
// an old PNG is left as it was, the summary counts what was not converted and
// the exit status is 128 + the signal; a second signal ends it at once and
// still removes the temporary file.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/picture_checks.h"
#include "tests/cli/program_run.h"
#include "tests/support/png_oracle.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using test::Lines;
using test::ProgramRun;

const std::vector<std::uint8_t> kOldPng = {'o', 'l', 'd'};

std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// True when some process holds open a file in `folder` that is not one of
// `known`: a temporary without a name shows only there.
bool OpenedBySomeProcess(const fs::path& folder, const std::set<std::string>& known) {
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", error)) {
            const fs::path file = fs::read_symlink(fd.path(), error);
            if (!error && file.parent_path() == folder && !known.contains(file.filename().string()))
                return true;
        }
    }
    return false;
}

// Waits until a file other than `known` shows in the folder, or is held open
// there without a name: the PNG under way.
bool TemporaryShows(const fs::path& folder, const std::set<std::string>& known) {
    // A bound for a broken program only; the file shows within a second.
    for (int i = 0; i < 6000; ++i) {
        const std::set<std::string> names = NamesIn(folder);
        if (std::any_of(names.begin(), names.end(),
                        [&](const std::string& name) { return !known.contains(name); }) ||
            OpenedBySomeProcess(folder, known))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct InterruptCase {
    std::string name;
    std::vector<int> signals;  // sent together while the program is stopped
    int exitStatus;
    std::string stopLine;  // on standard error; empty: ended at once
};

std::ostream& operator<<(std::ostream& out, const InterruptCase& c) {
    return out << c.name;
}

class Interrupt : public testing::TestWithParam<InterruptCase> {};

TEST_P(Interrupt, LeavesNoTemporaryAndTheOldPng) {
    const InterruptCase& c = GetParam();
    test::TempDir dir;
    // Seconds of work at zlib's best level on one processor: the signal comes
    // while the first file is written, the other two never start.
    test::WritePicture(dir.File("big.bmp"), 1, false, 3000, 2000);
    test::WritePicture(dir.File("a.bmp"), 2);
    test::WritePicture(dir.File("b.bmp"), 3);
    test::WriteBytes(dir.File("big.png"), kOldPng);
    const std::set<std::string> before = NamesIn(dir.Path());

    test::RunningProgram program({"-j1", "--engine=zlib", "--level=best", dir.File("big.bmp"),
                                  dir.File("a.bmp"), dir.File("b.bmp")});
    ASSERT_TRUE(TemporaryShows(dir.Path(), before));
    // Stopped, two signals are both pending when it goes on: the second finds
    // the first already taken, whatever the scheduler does.
    if (c.signals.size() > 1) program.Signal(SIGSTOP);
    for (const int signal : c.signals) program.Signal(signal);
    if (c.signals.size() > 1) program.Signal(SIGCONT);
    const ProgramRun run = program.Wait();

    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    EXPECT_EQ(NamesIn(dir.Path()), before) << "a temporary file stayed behind";
    EXPECT_EQ(test::ReadWholeFile(dir.File("big.png")), kOldPng);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(),
              "変換開始#1/3 : " + dir.File("big.bmp") + " -> " + dir.File("big.png"));
    if (c.stopLine.empty()) {
        EXPECT_EQ(lines.size(), 1u) << "no summary after a second signal: " << run.out;
        return;
    }
    EXPECT_EQ(run.err, c.stopLine + "\n");
    EXPECT_EQ(lines.back(), "成功 0件、失敗 0件、未変換 3件、読み込み 0 バイト、書き込み 0 バイト");
}

INSTANTIATE_TEST_SUITE_P(
    KelvoConvert, Interrupt,
    testing::Values(InterruptCase{"sigint", {SIGINT}, 130, "シグナル SIGINT で中断しました"},
                    InterruptCase{"sigterm", {SIGTERM}, 143, "シグナル SIGTERM で中断しました"},
                    InterruptCase{"sighup", {SIGHUP}, 129, "シグナル SIGHUP で中断しました"},
                    // SIGHUP is delivered before SIGINT: the SIGINT is the second.
                    InterruptCase{"second_sigint_ends_at_once", {SIGHUP, SIGINT}, 130, ""}),
    [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace kelvo
