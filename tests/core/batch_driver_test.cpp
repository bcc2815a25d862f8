// One batch through a scripted host with real conversions in a temporary
// folder: which files are taken, the questions, the log lines and their order,
// slot reuse only after a worker is done, failures, and nested batches.
#include "core/batch_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>

#include "tests/core/scripted_host.h"
#include "tests/support/bmp_files.h"
#include "tests/support/png_oracle.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using test::ScriptedHost;

const std::string kAskCount2 = "2個のBMPファイルが指定されました、続行しますか？";
const std::string kAskTwo = "同時に2枚ずつ画像を変換しますか？(マルチプロセッサ環境で推奨)";

std::string Start(int j, int n, const std::string& source, const std::string& dest) {
    return "変換開始#" + std::to_string(j) + "/" + std::to_string(n) + " : " + source + " -> " +
           dest;
}

// "変換終了しました 所要時間:" + digits + separator + two digits + "秒".
bool IsClosingLine(std::string_view line, std::string_view separator) {
    const std::string_view prefix = "変換終了しました 所要時間:";
    const std::string_view suffix = "秒";
    if (!line.starts_with(prefix) || !line.ends_with(suffix)) return false;
    line = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    const auto at = line.find(separator);
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return at != std::string_view::npos && digits(line.substr(0, at)) &&
           line.size() - at - separator.size() == 2 && digits(line.substr(at + separator.size()));
}

// The C library reads TZ again only when told to.
void ResetTimeZone() {
#ifdef _WIN32
    ::_tzset();
#else
    ::tzset();
#endif
}

TConvertOptions FastOptions() {
    TConvertOptions options;
    options.Filter = 1;
    options.CompressLevel = 1;
    return options;
}

class BatchDriver : public testing::Test {
protected:
    std::string Bitmap(const std::string& name, int size = 16) {
        test::WriteBmpFile(dir_.File(name), test::MakeTestPicture(size, size, 1, false), false);
        return dir_.File(name);
    }
    std::string Path(const std::string& name) const { return dir_.File(name); }

    test::TempDir dir_;
};

TEST_F(BatchDriver, NoBitmapAmongTheNamesWarnsAndLogsNothing) {
    ScriptedHost host;
    RunBatch(host, FastOptions(),
             {Path("a.png"), Path("a.bmp.png"), Path("a.bmpx"), Path("noext"), Path("dir.bmp/x")});
    EXPECT_EQ(host.warnings, std::vector<std::string>{"BMPファイルが指定されていません"});
    EXPECT_TRUE(host.log.empty());
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.busyBegins, 0);
}

TEST_F(BatchDriver, OneBitmapAmongOtherFilesConvertsWithoutAsking) {
    const std::string bmp = Bitmap("写真 a.Bmp");
    ScriptedHost host;
    host.separator = ",";
    RunBatch(host, FastOptions(), {Path("notes.txt"), bmp, Path("b.png")});
    EXPECT_TRUE(host.questions.empty());
    ASSERT_EQ(host.log.size(), 3u);
    EXPECT_EQ(host.log[0], Start(1, 1, bmp, Path("写真 a.png")));
    EXPECT_TRUE(IsClosingLine(host.log[1], ",")) << host.log[1];
    EXPECT_EQ(host.log[2], "成功 1件、失敗 0件");
    EXPECT_NO_THROW(test::DecodePngFile(Path("写真 a.png")));
    EXPECT_EQ(host.busyBegins, 1);
    EXPECT_EQ(host.busyDepth, 0);
}

TEST_F(BatchDriver, AnsweringNoToTheFirstQuestionConvertsNothing) {
    ScriptedHost host;
    host.answers = {false};
    RunBatch(host, FastOptions(), {Bitmap("a.bmp"), Bitmap("b.BMP")});
    EXPECT_EQ(host.questions, std::vector<std::string>{kAskCount2});
    EXPECT_TRUE(host.log.empty());
    EXPECT_FALSE(fs::exists(Path("a.png")));
    EXPECT_EQ(host.busyBegins, 0);
}

TEST_F(BatchDriver, TwoBitmapsAskBothQuestions) {
    for (const bool two : {false, true}) {
        ScriptedHost host;
        host.answers = {true, two};
        RunBatch(host, FastOptions(), {Bitmap("a.bmp"), Bitmap("b.BMP")});
        EXPECT_EQ(host.questions, (std::vector<std::string>{kAskCount2, kAskTwo}));
        ASSERT_EQ(host.log.size(), 4u);
        EXPECT_EQ(host.log[0], Start(1, 2, Path("a.bmp"), Path("a.png")));
        EXPECT_EQ(host.log[1], Start(2, 2, Path("b.BMP"), Path("b.png")));
        EXPECT_TRUE(IsClosingLine(host.log[2], ".")) << host.log[2];
        EXPECT_EQ(host.log[3], "成功 2件、失敗 0件");
        EXPECT_TRUE(fs::exists(Path("a.png")) && fs::exists(Path("b.png")));
    }
}

TEST_F(BatchDriver, ThirdFileWaitsForAWorkerToBeDone) {
    // Large enough that both workers are still busy when the third file comes.
    const std::vector<std::string> files = {Bitmap("1.bmp", 800), Bitmap("2.bmp", 800),
                                            Bitmap("3.bmp", 100)};
    ScriptedHost host;
    host.answers = {true, true};
    bool doneBeforeThird = false;
    host.onLog = [&](const std::string& line) {
        if (line.starts_with("変換開始#3/3"))
            doneBeforeThird = fs::exists(Path("1.png")) || fs::exists(Path("2.png"));
    };
    TConvertOptions options;  // adaptive filter, best compression: slow
    RunBatch(host, options, files);
    EXPECT_EQ(host.questions[0], "3個のBMPファイルが指定されました、続行しますか？");
    ASSERT_EQ(host.log.size(), 5u);
    EXPECT_EQ(host.log[0], Start(1, 3, files[0], Path("1.png")));
    EXPECT_EQ(host.log[1], Start(2, 3, files[1], Path("2.png")));
    EXPECT_EQ(host.log[2], Start(3, 3, files[2], Path("3.png")));
    EXPECT_TRUE(doneBeforeThird);
    EXPECT_GT(host.eventRounds, 0);
    for (const char* png : {"1.png", "2.png", "3.png"})
        EXPECT_NO_THROW(test::DecodePngFile(Path(png))) << png;
}

TEST_F(BatchDriver, FailedFilesAreLoggedAndTheBatchStillCloses) {
    test::WriteBytes(Path("bad.bmp"), {'B', 'M', 0, 0});
    fs::create_directory(Path("folder.BMP"));
    const std::string good = Bitmap("good.bmp");
    ScriptedHost host;
    host.answers = {true, false};
    RunBatch(host, FastOptions(), {Path("bad.bmp"), Path("folder.BMP"), good});
    const std::vector<std::string> expected = {
        Start(1, 3, Path("bad.bmp"), Path("bad.png")),
        "変換失敗#1/3 : " + Path("bad.bmp") + " : ビットマップイメージが不正です",
        Start(2, 3, Path("folder.BMP"), Path("folder.png")),
        "変換失敗#2/3 : " + Path("folder.BMP") + " : ファイル " + Path("folder.BMP") +
            " は開けません（フォルダです）",
        Start(3, 3, good, Path("good.png")),
    };
    ASSERT_EQ(host.log.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(host.log.begin(), host.log.end() - 2), expected);
    EXPECT_TRUE(IsClosingLine(host.log[5], ".")) << host.log[5];
    EXPECT_EQ(host.log[6], "成功 1件、失敗 2件");
    EXPECT_FALSE(fs::exists(Path("bad.png")));
    EXPECT_TRUE(fs::exists(Path("good.png")));
}

TEST_F(BatchDriver, EverythingFailedStillGivesTheClosingLine) {
    ScriptedHost host;
    RunBatch(host, FastOptions(), {Path("gone.bmp")});
    ASSERT_EQ(host.log.size(), 4u);
    EXPECT_EQ(host.log[1], "変換失敗#1/1 : " + Path("gone.bmp") + " : ファイル " +
                               Path("gone.bmp") +
                               " は開けません（ファイルまたはフォルダがありません）");
    EXPECT_TRUE(IsClosingLine(host.log[2], ".")) << host.log[2];
    EXPECT_EQ(host.log[3], "成功 0件、失敗 1件");
}

TEST_F(BatchDriver, DropDuringABatchRunsANestedBatchToItsEnd) {
    const std::vector<std::string> outer = {Bitmap("o1.bmp", 900), Bitmap("o2.bmp", 300),
                                            Bitmap("o3.bmp", 16)};
    const std::string inner = Bitmap("inner.bmp");
    ScriptedHost host;
    host.answers = {true, false};  // one worker, so the second file must wait
    bool dropped = false;
    host.onEvents = [&] {
        if (dropped) return;
        dropped = true;
        RunBatch(host, FastOptions(), {inner});
    };
    TConvertOptions slow;
    RunBatch(host, slow, outer);
    ASSERT_TRUE(dropped);
    ASSERT_EQ(host.log.size(), 8u);
    EXPECT_EQ(host.log[0], Start(1, 3, outer[0], Path("o1.png")));
    EXPECT_EQ(host.log[1], Start(1, 1, inner, Path("inner.png")));
    EXPECT_TRUE(IsClosingLine(host.log[2], ".")) << host.log[2];
    EXPECT_EQ(host.log[3], "成功 1件、失敗 0件");
    EXPECT_EQ(host.log[4], Start(2, 3, outer[1], Path("o2.png")));
    EXPECT_EQ(host.log[5], Start(3, 3, outer[2], Path("o3.png")));
    EXPECT_TRUE(IsClosingLine(host.log[6], ".")) << host.log[6];
    EXPECT_EQ(host.log[7], "成功 3件、失敗 0件");
    EXPECT_EQ(host.busyBegins, 2);
    EXPECT_EQ(host.busyDepth, 0);
    for (const char* png : {"o1.png", "o2.png", "o3.png", "inner.png"})
        EXPECT_NO_THROW(test::DecodePngFile(Path(png))) << png;
}

// A single large file: the window keeps answering while its worker runs, with
// the start line already in the log, and a drop then runs as a nested batch.
TEST_F(BatchDriver, TheLastWorkerIsWaitedForWithTheWindowAnswering) {
    const std::string big = Bitmap("big.bmp", 900);
    const std::string inner = Bitmap("inner.bmp");
    ScriptedHost host;
    std::vector<std::size_t> logSizes;
    host.onEvents = [&] {
        logSizes.push_back(host.log.size());
        if (logSizes.size() == 1) RunBatch(host, FastOptions(), {inner});
    };
    TConvertOptions slow;
    RunBatch(host, slow, {big});
    ASSERT_FALSE(logSizes.empty());
    EXPECT_GE(logSizes.front(), 1u);
    ASSERT_EQ(host.log.size(), 6u);
    EXPECT_EQ(host.log[0], Start(1, 1, big, Path("big.png")));
    EXPECT_EQ(host.log[1], Start(1, 1, inner, Path("inner.png")));
    EXPECT_EQ(host.log[5], "成功 1件、失敗 0件");
    for (const char* png : {"big.png", "inner.png"})
        EXPECT_NO_THROW(test::DecodePngFile(Path(png))) << png;
}

// The stop button: the file being written stops, its old PNG stays, no file
// starts after it, and the log closes with what was not converted.
TEST_F(BatchDriver, AStopLeavesOldPngsAndCountsWhatWasNotConverted) {
    const std::vector<std::string> files = {Bitmap("1.bmp", 1500), Bitmap("2.bmp"),
                                            Bitmap("3.bmp")};
    test::WriteBytes(Path("1.png"), {'o', 'l', 'd'});
    ScriptedHost host;
    host.answers = {true, false};
    host.onEvents = [&] { host.stop = true; };
    TConvertOptions slow;
    RunBatch(host, slow, files);
    ASSERT_EQ(host.log.size(), 3u);
    EXPECT_EQ(host.log[0], Start(1, 3, files[0], Path("1.png")));
    EXPECT_TRUE(IsClosingLine(host.log[1], ".")) << host.log[1];
    EXPECT_EQ(host.log[2], "成功 0件、失敗 0件、未変換 3件");
    EXPECT_EQ(test::ReadWholeFile(Path("1.png")), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_FALSE(fs::exists(Path("2.png")));
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("")), {}), 4);  // no temporary file
    EXPECT_EQ(host.statusDepth, 0);
}

// A session that ends while a window handles its events inside batches: the
// conversions under way, of the nested batch and the one around it, have
// stopped and removed their temporary files before the call returns, and
// nothing is written after it. A file may have finished first (its last row
// was on its way): its PNG is then whole.
TEST_F(BatchDriver, StoppingTheRunningBatchesWaitsForTheirWorkers) {
    const std::string outer = Bitmap("outer.bmp", 1500);
    const std::string inner = Bitmap("inner.bmp", 1500);
    const std::vector<std::uint8_t> old{'o', 'l', 'd'};
    const char* const pngs[] = {"outer.png", "inner.png"};
    for (const char* png : pngs) test::WriteBytes(Path(png), old);
    ScriptedHost host;
    bool nested = false;
    std::vector<std::string> leftWhenStopped;
    std::vector<std::vector<std::uint8_t>> pngsWhenStopped;
    host.onEvents = [&] {
        if (!nested) {
            nested = true;
            RunBatch(host, TConvertOptions{}, {inner});
            return;
        }
        // Once the nested file is being written.
        if (host.stop || host.progress.empty() || host.progress.back().Permille == 0) return;
        StopRunningBatches();
        for (const auto& entry : fs::directory_iterator(Path("")))
            leftWhenStopped.push_back(entry.path().filename().string());
        for (const char* png : pngs) pngsWhenStopped.push_back(test::ReadWholeFile(Path(png)));
        host.stop = true;
    };
    RunBatch(host, TConvertOptions{}, {outer});
    std::sort(leftWhenStopped.begin(), leftWhenStopped.end());
    EXPECT_EQ(leftWhenStopped,
              (std::vector<std::string>{"inner.bmp", "inner.png", "outer.bmp", "outer.png"}));
    ASSERT_EQ(pngsWhenStopped.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::vector<std::uint8_t> now = test::ReadWholeFile(Path(pngs[i]));
        EXPECT_EQ(now, pngsWhenStopped[i]) << pngs[i] << " changed after the stop";
        if (now != old) {
            EXPECT_NO_THROW(test::DecodePngFile(Path(pngs[i]))) << pngs[i];
        }
    }
    ASSERT_FALSE(host.log.empty());
    const bool outerConverted = test::ReadWholeFile(Path("outer.png")) != old;
    EXPECT_EQ(host.log.back(),
              outerConverted ? "成功 1件、失敗 0件" : "成功 0件、失敗 0件、未変換 1件");
}

// The last workers are waited for a polling interval at a time, whichever of
// them ends first: a small file done in one slot while a large one is written
// in the other must not make the wait return at once, round after round.
TEST_F(BatchDriver, DrainingTwoWorkersWaitsAPollingIntervalARound) {
    const std::string large = Bitmap("large.bmp", 1200);
    const std::string small = Bitmap("small.bmp");
    for (const auto& order : {std::vector<std::string>{large, small}, {small, large}}) {
        ScriptedHost host;
        host.answers = {true, true};
        const auto start = std::chrono::steady_clock::now();
        RunBatch(host, TConvertOptions{}, order);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        // A round takes 50 ms unless a worker ends in it: twice that many and a
        // few more leave room for the ends and a busy machine.
        EXPECT_LE(host.eventRounds, elapsed.count() / 25 + 10)
            << "rounds in " << elapsed.count() << " ms";
        EXPECT_EQ(host.log.back(), "成功 2件、失敗 0件");
    }
}

// The local time moving an hour ahead or back during a batch, as a change of
// daylight saving time does, leaves the time taken as it was: seconds, not an
// hour more or less.
TEST_F(BatchDriver, TheTimeTakenIgnoresAChangeOfTheLocalTime) {
    const std::string bmp = Bitmap("a.bmp");
    for (const char* later : {"UTC-1", "UTC+1"}) {
        SCOPED_TRACE(later);
        test::ScopedEnv zone("TZ", "UTC0");
        ResetTimeZone();
        std::optional<test::ScopedEnv> moved;
        ScriptedHost host;
        // The start line comes after the batch's start is taken.
        host.onLog = [&](const std::string& line) {
            if (!line.starts_with("変換開始")) return;
            moved.emplace("TZ", later);
            ResetTimeZone();
        };
        RunBatch(host, FastOptions(), {bmp});
        ASSERT_EQ(host.log.size(), 3u);
        EXPECT_TRUE(IsClosingLine(host.log[1], ".")) << host.log[1];
        const std::string seconds = host.log[1].substr(host.log[1].find(':') + 1);
        EXPECT_LT(std::stod(seconds), 60.0) << host.log[1];
    }
    ResetTimeZone();
}

// The window logs a bitmap cut short with a warning and counts it apart from
// the whole ones, and a bitmap named again with a line that it was skipped;
// neither is a failure, and both count as done in the status area.
TEST_F(BatchDriver, ShortBitmapsWarnAndBitmapsNamedAgainAreSkipped) {
    const std::string good = Bitmap("good.bmp");
    const std::string cut = Bitmap("cut.bmp");
    // 16 rows of 48 bytes after a 54-byte header: five rows and a part remain.
    fs::resize_file(cut, 54 + 5 * 48 + 10);
    const std::string again = (dir_.Path() / "." / "good.bmp").string();
    ScriptedHost host;
    host.answers = {true, false};
    RunBatch(host, FastOptions(), {good, again, cut});
    ASSERT_EQ(host.log.size(), 6u);
    EXPECT_EQ(host.log[0], Start(1, 3, good, Path("good.png")));
    EXPECT_EQ(host.log[1], "変換省略#2/3 : " + again + " : " + good + " と同じファイルです");
    EXPECT_EQ(host.log[2], Start(3, 3, cut, Path("cut.png")));
    EXPECT_EQ(host.log[3],
              "警告#3/3 : " + cut + " : 画素データが途中で終わっています（11 行が欠けています）");
    EXPECT_TRUE(IsClosingLine(host.log[4], ".")) << host.log[4];
    EXPECT_EQ(host.log[5], "成功 1件、失敗 0件、行欠け 1件、重複 1件");
    // The PNG is written as the rows that are there and zeros for the rest.
    EXPECT_EQ(test::DecodePngFile(Path("cut.png")).height, 16);
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress.back(), (TBatchProgress{3, 3, 0, 1000}));
}

// The status area follows the batch: files done of all, failures, and a whole
// that only grows, ending full.
TEST_F(BatchDriver, TheStatusAreaShowsFilesDoneAndAGrowingWhole) {
    ScriptedHost host;
    host.answers = {true, false};
    int rounds = 0;
    host.onEvents = [&] {
        EXPECT_EQ(host.statusDepth, 1);
        ++rounds;
    };
    TConvertOptions slow;
    RunBatch(host, slow, {Bitmap("a.bmp", 1200), Path("gone.bmp"), Bitmap("c.bmp", 300)});
    EXPECT_EQ(host.statusDepth, 0);
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress.front(), (TBatchProgress{0, 3, 0, 0}));
    EXPECT_EQ(host.progress.back(), (TBatchProgress{3, 3, 1, 1000}));
    for (std::size_t i = 1; i < host.progress.size(); ++i) {
        EXPECT_GE(host.progress[i].Permille, host.progress[i - 1].Permille);
        EXPECT_GE(host.progress[i].Done, host.progress[i - 1].Done);
    }
    // Some report fell inside a file, not only at its ends.
    EXPECT_TRUE(std::any_of(
        host.progress.begin(), host.progress.end(),
        [](const TBatchProgress& p) { return p.Done == 0 && p.Permille > 0 && p.Permille < 333; }));
    EXPECT_GT(rounds, 0);
}

TEST(FormatSeconds, TwoDecimalsWithTheGivenSeparator) {
    EXPECT_EQ(FormatSeconds(0, "."), "0.00");
    EXPECT_EQ(FormatSeconds(1.234, "."), "1.23");
    EXPECT_EQ(FormatSeconds(1.236, "."), "1.24");
    EXPECT_EQ(FormatSeconds(12.5, ","), "12,50");
    EXPECT_EQ(FormatSeconds(0.05, ","), "0,05");
    EXPECT_EQ(FormatSeconds(3601.999, "."), "3602.00");
}

}  // namespace
}  // namespace kelvo
