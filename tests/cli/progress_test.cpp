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

// A name's control characters would clear the screen and ring the bell on a
// terminal: there they show escaped, while a file gets the name's own bytes.
TEST(KelvoConvert, ControlCharactersInNamesShowEscapedOnATerminal) {
    test::TempDir dir;
    const std::string name = dir.File("a\x1b[2Jb\x07.bmp");
    test::WriteBytes(name, {'B', 'M'});
    const ProgramRun run = test::RunKelvoConvertOnTerminal({"--no-progress", name});
    EXPECT_EQ(run.exitStatus, 1);
    const std::string shown = dir.File("a\\x1b[2Jb\\x07.bmp");
    EXPECT_NE(run.err.find("変換失敗#1/1 : " + shown + " : ビットマップイメージが不正です"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find_first_of("\x1b\x07"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("変換開始#1/1 : " + name + " -> "), std::string::npos) << run.out;
}

}  // namespace
}  // namespace kelvo
