// kelvo-convert's progress line: drawn in place when standard error is a
// terminal, never through a pipe or file unless forced, switched off by -q
// and --no-progress; it never mixes with the start lines on standard output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/picture_checks.h"
#include "tests/cli/program_run.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using test::ProgramRun;

constexpr std::string_view kRedraw = "\r\033[K[";

struct ProgressCase {
    std::string name;
    std::vector<std::string> options;
    bool terminal;
    bool drawn;
};

std::ostream& operator<<(std::ostream& out, const ProgressCase& c) {
    return out << c.name;
}

class Progress : public testing::TestWithParam<ProgressCase> {};

TEST_P(Progress, ShowsOnlyOnATerminalOrWhenForced) {
    const ProgressCase& c = GetParam();
    test::TempDir dir;
    std::vector<std::string> args = c.options;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        test::WritePicture(dir.File(name), 1);
        args.push_back(dir.File(name));
    }
    const ProgramRun run =
        c.terminal ? test::RunKelvoConvertOnTerminal(args) : test::RunKelvoConvert(args);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out.find('\r'), std::string::npos) << "progress went to standard output";
    if (!c.drawn) {
        EXPECT_EQ(run.err, "") << "progress was drawn";
        return;
    }
    // The first drawing, before any file is done, then redrawings; the line is
    // taken away at the end, so the last thing shown is its clearing.
    EXPECT_NE(run.err.find(std::string(kRedraw) + "0/3] 失敗 0  0.0 MB"), std::string::npos)
        << run.err;
    EXPECT_TRUE(run.err.ends_with("\r\033[K")) << run.err;
    EXPECT_EQ(run.out.find("変換開始#3/3"), run.out.rfind("変換開始#3/3"));
}

INSTANTIATE_TEST_SUITE_P(
    KelvoConvert, Progress,
    testing::Values(ProgressCase{"terminal", {}, true, true},
                    ProgressCase{"terminal_quiet", {"-q"}, true, false},
                    ProgressCase{"terminal_switched_off", {"--no-progress"}, true, false},
                    ProgressCase{"terminal_quiet_forced", {"-q", "--progress"}, true, true},
                    ProgressCase{"file", {}, false, false},
                    ProgressCase{"file_forced", {"--progress"}, false, true},
                    ProgressCase{"dry_run", {"-n", "--progress"}, true, false}),
    [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace kelvo
