// kelvo-convert's batch options end to end: which files a run converts and
// where their PNGs go (-r, -o, -n, --files-from, -0, --shard, -u), and folders
// it cannot read. The written PNGs are checked through libpng.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/picture_checks.h"
#include "tests/cli/program_run.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using test::Lines;
using test::ProgramRun;
using test::RunKelvoConvert;
using namespace std::string_literals;

// Every PNG below `root`, as paths relative to it.
std::set<std::string> PngsBelow(const fs::path& root) {
    // Iterates recursively and keeps paths relative to `root`, so the set compares directly with
    // keys such as "src/a.png". The extension match is case-sensitive: a file ending ".PNG" is not
    // counted.
    std::set<std::string> pngs;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().extension() == ".png")
            pngs.insert(entry.path().lexically_relative(root).string());
    }
    return pngs;
}

// Keeps only lines that begin with the start marker. Failure lines begin "変換失敗#" and are not kept.
// Dry-run start lines also begin with the marker, so the count is the number of files a run took
// up, whether or not it wrote anything.
std::vector<std::string> StartLines(const std::string& out) {
    std::vector<std::string> starts;
    for (const std::string& line : Lines(out))
        if (line.starts_with("変換開始#")) starts.push_back(line);
    return starts;
}

// A tree of bitmaps with the pictures they hold, by path below the tree.
class BitmapTree {
public:
    // Five bitmaps in nested folders, with .bmp, .BMP and .Bmp endings and a name holding a space
    // and non-ASCII text. A text file sits beside them, which no run may convert.
    BitmapTree() {
        for (const char* name :
             {"src/a.bmp", "src/写真 1.BMP", "src/sub/b.bmp", "src/sub/deep/c.Bmp", "other/d.bmp"})
            Add(name);
        test::WriteBytes(dir_.File("src/notes.txt"), {'x'});
    }

    // Parent folders are made first so deep names can be written. The seed is the map's size plus
    // one, so the five constructor bitmaps get seeds 1 to 5 in the order listed. Each shows a
    // different picture, so a PNG made from the wrong bitmap fails its check.
    void Add(const std::string& name) {
        fs::create_directories((dir_.Path() / name).parent_path());
        pictures_[name] =
            test::WritePicture(dir_.File(name), static_cast<std::uint32_t>(pictures_.size() + 1));
    }
    std::string File(const std::string& name) const { return dir_.File(name); }
    const fs::path& Path() const { return dir_.Path(); }
    // at() throws for a name the tree never wrote, so a case that names an unknown bitmap fails
    // loudly rather than comparing against an empty picture.
    const test::TestPicture& Picture(const std::string& name) const { return pictures_.at(name); }
    const std::map<std::string, test::TestPicture>& Pictures() const { return pictures_; }

private:
    test::TempDir dir_;
    // Keyed by path below the tree, the same keys BatchCase::pngs names as its source bitmaps.
    std::map<std::string, test::TestPicture> pictures_;
};

// The name doubles as the parameterised test's name through the lambda after the values, so it may
// hold only letters, digits and underscores.
struct BatchCase {
    std::string name;
    // "{src}", "{out}" and "{list}" stand for the tree's folders and a name list.
    std::vector<std::string> args;
    // The same text serves both as the {list} file and as standard input, so a case can use either
    // "--files-from={list}" or "--files-from -".
    std::string list;  // written to {list}, and given as standard input
    // Each PNG written, below the tree, with the bitmap it shows.
    std::map<std::string, std::string> pngs;
    // Counts start lines, which a dry run prints too, so a dry-run case has starts but no PNGs.
    int starts;            // start lines
    std::string err = {};  // standard error, with the same stand-ins
};

// Lets gtest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const BatchCase& c) {
    return out << c.name;
}

class Batch : public testing::TestWithParam<BatchCase> {};

TEST_P(Batch, ConvertsTheNamedFilesToTheirPlaces) {
    const BatchCase& c = GetParam();
    const BitmapTree tree;
    // Replaces every occurrence of each key, taking the keys in the order listed. "{root}" is the
    // tree itself, for naming files outside src such as other/d.bmp.
    const auto expand = [&](std::string text) {
        for (const auto& [key, value] : {std::pair{"{src}", tree.File("src")},
                                         {"{out}", tree.File("out")},
                                         {"{list}", tree.File("list")},
                                         {"{root}", tree.Path().string()}}) {
            // The search restarts from the front after each replacement, so repeated keys in one
            // argument are all expanded.
            for (std::size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, std::string_view(key).size(), value);
        }
        return text;
    };
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(expand(arg));
    test::RunOptions options;
    options.input = expand(c.list);
    // The list file is written before the run, so a "--files-from={list}" argument finds it in
    // place.
    std::ofstream(tree.File("list"), std::ios::binary) << options.input;
    // Modification times taken before the run. Comparing them afterwards catches a bitmap that was
    // opened for writing or replaced, not only one that was deleted.
    std::map<std::string, fs::file_time_type> bitmapTimes;
    for (const auto& [name, picture] : tree.Pictures())
        bitmapTimes[name] = fs::last_write_time(tree.File(name));

    const ProgramRun run = RunKelvoConvert(args, options);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, expand(c.err));
    EXPECT_EQ(StartLines(run.out).size(), static_cast<std::size_t>(c.starts)) << run.out;
    std::set<std::string> expected;
    for (const auto& [png, bitmap] : c.pngs) {
        expected.insert(png);
        test::ExpectPngShows(tree.File(png), tree.Picture(bitmap));
    }
    // The whole set is compared, so a stray PNG fails the case. Examples are one for notes.txt,
    // one from a dry run, or one under other/ when only src was named.
    EXPECT_EQ(PngsBelow(tree.Path()), expected);
    // Sources must survive unchanged in every case, including dry runs and runs that wrote into
    // another folder.
    for (const auto& [name, time] : bitmapTimes) {
        EXPECT_TRUE(fs::exists(tree.File(name))) << name;
        EXPECT_EQ(fs::last_write_time(tree.File(name)), time) << "a bitmap was touched: " << name;
    }
}

// The PNG lands beside each bitmap in src, with the ending replaced by lowercase ".png" whatever
// the case of ".bmp". other/d.bmp has no PNG because only src is named.
const std::map<std::string, std::string> kSrcBeside = {
    {"src/a.png", "src/a.bmp"},
    {"src/写真 1.png", "src/写真 1.BMP"},
    {"src/sub/b.png", "src/sub/b.bmp"},
    {"src/sub/deep/c.png", "src/sub/deep/c.Bmp"}};

// Notes on the cases. "-ro{out}" packs -r and -o with an attached value into one argument. A
// trailing slash on --output-dir and a folder that does not yet exist ("new") are both accepted.
// In files_from_a_file the blank line is skipped silently, and notes.txt draws a warning on
// standard error yet the exit status stays 0. With "-" the list comes from standard input and adds
// to the file named on the command line, and -r reaches into the listed folder. The "s" literal
// keeps the embedded NULs in the list.
INSTANTIATE_TEST_SUITE_P(
    KelvoConvert, Batch,
    testing::Values(
        BatchCase{"recursive_beside", {"-r", "{src}"}, "", kSrcBeside, 4},
        BatchCase{"output_dir_mirrors_the_tree",
                  {"-r", "-o", "{out}", "{src}"},
                  "",
                  {{"out/a.png", "src/a.bmp"},
                   {"out/写真 1.png", "src/写真 1.BMP"},
                   {"out/sub/b.png", "src/sub/b.bmp"},
                   {"out/sub/deep/c.png", "src/sub/deep/c.Bmp"}},
                  4},
        BatchCase{"output_dir_takes_named_files_flat",
                  {"--output-dir={out}/new/", "{src}/sub/b.bmp", "{root}/other/d.bmp"},
                  "",
                  {{"out/new/b.png", "src/sub/b.bmp"}, {"out/new/d.png", "other/d.bmp"}},
                  2},
        BatchCase{"output_dir_mirrors_each_named_folder",
                  {"-ro{out}", "{src}/sub", "{root}/other"},
                  "",
                  {{"out/b.png", "src/sub/b.bmp"},
                   {"out/deep/c.png", "src/sub/deep/c.Bmp"},
                   {"out/d.png", "other/d.bmp"}},
                  3},
        BatchCase{"dry_run_writes_nothing", {"-n", "-r", "-o", "{out}", "{src}"}, "", {}, 4},
        BatchCase{"files_from_a_file",
                  {"--files-from={list}"},
                  "{src}/a.bmp\n{src}/notes.txt\n\n{root}/other/d.bmp\n",
                  {{"src/a.png", "src/a.bmp"}, {"other/d.png", "other/d.bmp"}},
                  2,
                  "変換しません : {src}/notes.txt : 拡張子が .BMP ではありません\n"},
        BatchCase{"files_from_standard_input_with_folders",
                  {"-r", "--files-from", "-", "{src}/a.bmp"},
                  "{src}/sub\n{root}/other/d.bmp\n",
                  {{"src/a.png", "src/a.bmp"},
                   {"src/sub/b.png", "src/sub/b.bmp"},
                   {"src/sub/deep/c.png", "src/sub/deep/c.Bmp"},
                   {"other/d.png", "other/d.bmp"}},
                  4},
        BatchCase{
            "files_from_null_separated",
            {"--files-from=-", "-0"},
            "{src}/写真 1.BMP\0{src}/sub/deep/c.Bmp\0"s,
            {{"src/写真 1.png", "src/写真 1.BMP"}, {"src/sub/deep/c.png", "src/sub/deep/c.Bmp"}},
            2}),
    [](const auto& param) { return param.param.name; });

// A dry run tags each start line with a marker and replaces the summary with its own line counting
// the files. Because the whole of standard output is compared, no closing time line may appear.
TEST(KelvoConvert, DryRunMarksItsLinesAndSummary) {
    const BitmapTree tree;
    const ProgramRun run = RunKelvoConvert({"--dry-run", tree.File("src/a.bmp")});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out,
              "変換開始#1/1 : " + tree.File("src/a.bmp") + " -> " + tree.File("src/a.png") +
                  "（ドライラン）\nドライラン: 変換するファイル 1件（何も書いていません）\n");
}

// With -0 a newline is part of a name: the two lines are one name, which fails.
TEST(KelvoConvert, NewlineIsPartOfANullSeparatedName) {
    // Two real paths joined by a newline. Under -0 the list holds one entry, because only the NUL
    // ends it.
    const BitmapTree tree;
    const std::string name = tree.File("src/a.bmp") + "\n" + tree.File("other/d.bmp");
    test::RunOptions options;
    options.input = name + '\0';
    // -q drops the start lines. The failure line, numbered 1/1, still goes to standard error.
    const ProgramRun run = RunKelvoConvert({"-q", "-0", "--files-from=-"}, options);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "変換失敗#1/1 : " + name + " : ファイル " + name +
                           " は開けません（ファイルまたはフォルダがありません）\n");
    EXPECT_EQ(PngsBelow(tree.Path()), std::set<std::string>());
}

// Three runs with --shard=1/3, 2/3 and 3/3 convert every file exactly once,
// however each run names the files: the name is hashed lexically normalised,
// so `find tree`, `find ./tree` and `-r tree` split alike, and a copy of the
// tree named from inside it splits as the tree does.
TEST(KelvoConvert, ShardsCoverEveryFileExactlyOnceHoweverNamed) {
    // Thirty small 5x3 bitmaps spread over three folders by i % 3, so any split of files into
    // shares has to cut across folders.
    test::TempDir dir;
    constexpr int kFiles = 30;
    std::set<std::string> all;
    std::string found, foundFromDot, foundWithDots;
    for (int i = 0; i < kFiles; ++i) {
        const std::string below = std::to_string(i % 3) + "/画像 " + std::to_string(i) + ".bmp";
        fs::create_directories(dir.Path() / "tree" / std::to_string(i % 3));
        test::WritePicture(dir.File("tree/" + below), static_cast<std::uint32_t>(i), false, 5, 3);
        all.insert(below);
        found += "tree/" + below + "\n";
        foundFromDot += "./tree/" + below + "\n";
        // "tree/1/..//0/x" resolves lexically to "tree/0/x", so this spelling tests normalisation
        // of ".." and doubled slashes.
        foundWithDots += "tree/1/..//" + below + "\n";
    }
    // The copy is made once all bitmaps exist. Its relative paths match the tree's exactly, so
    // running inside either one should give the same shares.
    fs::copy(dir.Path() / "tree", dir.Path() / "copy", fs::copy_options::recursive);
    struct Spelling {
        std::string what;
        std::vector<std::string> args;
        std::string list;
        std::string from = {};  // the working folder below `dir`
    };
    const Spelling spellings[] = {
        {"find tree", {"--files-from=-"}, found},
        {"find ./tree", {"--files-from=-"}, foundFromDot},
        {"-r tree", {"-r", "tree"}, ""},
        {"-r ./tree//", {"-r", "./tree//"}, ""},
        {"tree/1/..//", {"--files-from=-"}, foundWithDots},
    };
    // The files a run shares out, by their path below the tree.
    const auto share = [&](const Spelling& spelling, int k, bool dryRun) {
        std::vector<std::string> args = spelling.args;
        args.insert(args.begin(), "--shard=" + std::to_string(k) + "/3");
        if (dryRun) args.insert(args.begin(), "-n");
        test::RunOptions options;
        options.input = spelling.list;
        options.workingFolder = (dir.Path() / spelling.from).string();
        const ProgramRun run = RunKelvoConvert(args, options);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        std::multiset<std::string> files;
        for (const std::string& line : StartLines(run.out)) {
            // Takes the text before " -> " and keeps its last two components, so every spelling
            // reduces to the same key. For example "変換開始#2/10 : tree/1/..//1/画像 4.bmp" gives "1/画像
            // 4.bmp", and "./0/画像 3.bmp" from a run inside the tree gives "0/画像 3.bmp".
            const std::string source = line.substr(0, line.find(" -> "));
            const auto name = source.rfind('/');
            files.insert(source.substr(source.rfind('/', name - 1) + 1));
        }
        return files;
    };
    std::multiset<std::string> covered;
    // For each k, every spelling must yield exactly the share the first spelling yields, and that
    // share must not be empty.
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE("shard " + std::to_string(k));
        const std::multiset<std::string> first = share(spellings[0], k, true);
        EXPECT_FALSE(first.empty());
        for (const Spelling& spelling : spellings)
            EXPECT_EQ(share(spelling, k, true), first) << spelling.what;
        covered.insert(first.begin(), first.end());
        // Both runs name files as "./0/…" from their own working folder. Equal shares show that
        // the hash ignores where the tree lies on disk.
        const Spelling tree = {"-r . in tree", {"-r", "."}, "", "tree"};
        const Spelling copy = {"-r . in copy", {"-r", "."}, "", "copy"};
        EXPECT_EQ(share(copy, k, true), share(tree, k, true)) << "depends on where the tree lies";
    }
    // A multiset equal to all thirty names means the three shares are disjoint and together
    // complete.
    EXPECT_EQ(covered, std::multiset<std::string>(all.begin(), all.end()));

    // Converting for real, each share named another way: every file once.
    std::multiset<std::string> converted;
    // Shard k is converted using spelling k-1, so the three real runs each name files differently.
    // A spelling-dependent hash would then skip or repeat files, and the PNG count below would be
    // off.
    for (int k = 1; k <= 3; ++k) {
        const std::multiset<std::string> files = share(spellings[k - 1], k, false);
        converted.insert(files.begin(), files.end());
    }
    EXPECT_EQ(converted, std::multiset<std::string>(all.begin(), all.end()));
    // Only the tree is named in these runs, so the copy stays without PNGs and exactly thirty PNGs
    // lie below the tree.
    EXPECT_EQ(PngsBelow(dir.Path() / "tree").size(), all.size());
}

// Two bitmaps that make one PNG in the output folder: the first converts, the
// second fails naming it.
TEST(KelvoConvert, OutputDirNeverOverwritesOneBatchFileWithAnother) {
    // other/a.bmp gets seed 99, a different picture from src/a.bmp. -j1 keeps the order, so
    // src/a.bmp is #1 and claims out/a.png first.
    const BitmapTree tree;
    test::WritePicture(tree.File("other/a.bmp"), 99);
    const ProgramRun run = RunKelvoConvert(
        {"-j1", "-o", tree.File("out"), tree.File("src/a.bmp"), tree.File("other/a.bmp")});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "変換失敗#2/2 : " + tree.File("other/a.bmp") + " : 変換先 " +
                           tree.File("out/a.png") + " は " + tree.File("src/a.bmp") +
                           " の変換で使われています\n");
    // The PNG still shows the first bitmap, so the refused second file did not overwrite it.
    test::ExpectPngShows(tree.File("out/a.png"), tree.Picture("src/a.bmp"));
}

TEST(KelvoConvert, OutputDirThatCannotBeMadeFailsEachFile) {
    const BitmapTree tree;
    // A plain file stands where a parent folder of the output folder must be made.
    test::WriteBytes(tree.File("blocker"), {'x'});
    const ProgramRun run =
        RunKelvoConvert({"-r", "-o", tree.File("blocker/out"), tree.File("other")});
    // The failure is counted per file and numbered 1/1 against other/d.bmp. It is not treated as a
    // usage error.
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "変換失敗#1/1 : " + tree.File("other/d.bmp") + " : フォルダ " +
                           tree.File("blocker/out") +
                           " を作成できません（パスの途中がフォルダではありません）\n");
}

// --- Update ------------------------------------------------------------------

void SetModified(const std::string& path, std::time_t seconds, long nanoseconds) {
    // Both entries set access and modification times alike. Flag 0 means a symlink is followed.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// tm_isdst = -1 lets mktime decide daylight saving itself, so the stamp is the same local
// wall-clock time in any zone.
std::time_t LocalTime(int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = 2011 - 1900;
    local.tm_mon = 5;
    local.tm_mday = 7;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// Each step changes the file times, then runs a dry run and a real run with -u on the same state.
// The two must agree on whether the file converts. State carries over from step to step. With
// --timestamp on by default, each new PNG takes the bitmap's time rounded down to an even second.
TEST(KelvoConvert, UpdateConvertsOnlyMissingAndOlderPngs) {
    const BitmapTree tree;
    const std::string bmp = tree.File("other/d.bmp"), png = tree.File("other/d.png");
    // -u and -r go in front and the folder goes last, so extra options such as -n sit between
    // them.
    const auto update = [&](std::vector<std::string> extra = {}) {
        extra.insert(extra.begin(), {"-u", "-r"});
        extra.push_back(tree.File("other"));
        const ProgramRun run = RunKelvoConvert(extra);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        return run;
    };
    // An odd second with a fraction: the PNG takes over 12:34:56.
    const std::time_t odd = LocalTime(12, 34, 57);
    SetModified(bmp, odd, 500'000'000);

    struct Step {
        std::string what;
        std::function<void()> before;
        bool converts;
    };
    // Worked through: the bitmap is at :57.5, so the first PNG is stamped :56. Step three moves
    // the bitmap to :59, newer than :56, so it converts and the PNG becomes :58. The PNG then
    // jumps a minute ahead, so nothing converts. Moving it back to :56 puts it behind the :59
    // bitmap, so it converts again to :58. Last, the :58 PNG holding the :59 bitmap's two-second
    // stamp counts as up to date.
    const Step steps[] = {
        {"missing PNG", [] {}, true},
        {"PNG with the bitmap's stamp", [] {}, false},
        {"bitmap newer than the stamp", [&] { SetModified(bmp, odd + 2, 0); }, true},
        {"PNG written after the bitmap", [&] { SetModified(png, odd + 60, 0); }, false},
        {"PNG older than the bitmap's stamp", [&] { SetModified(png, odd - 1, 0); }, true},
        {"again up to date", [] {}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.before();
        const ProgramRun dry = update({"-n"});
        EXPECT_EQ(StartLines(dry.out).size(), step.converts ? 1u : 0u) << dry.out;
        const ProgramRun run = update();
        ASSERT_EQ(StartLines(run.out).size(), step.converts ? 1u : 0u) << run.out;
        // The summary's up-to-date count ("最新") is 1 exactly when the file was skipped.
        EXPECT_NE(Lines(run.out).back().find(step.converts ? "、最新 0件" : "、最新 1件"),
                  std::string::npos)
            << run.out;
        // Whether rewritten or left alone, the PNG must still show the bitmap's picture.
        test::ExpectPngShows(png, tree.Picture("other/d.bmp"));
    }
}

// A bitmap rewritten after its PNG was written converts again, even when its
// two-second stamp is the one the PNG took over (--timestamp), or its time is
// the PNG's own to the last tick (--no-timestamp).
TEST(KelvoConvert, UpdateConvertsABitmapRewrittenWithinTheSameTwoSeconds) {
    for (const std::string option : {"--timestamp", "--no-timestamp"}) {
        SCOPED_TRACE(option);
        test::TempDir dir;
        const std::string bmp = dir.File("a.bmp"), png = dir.File("a.png");
        test::WritePicture(bmp, 1);
        // An even second a day ahead: written later than the PNG, whatever
        // the clock says when the test runs.
        const std::time_t later = (std::time(nullptr) + 86400) / 2 * 2;
        // The fraction keeps the bitmap inside the same two-second window as `later`.
        SetModified(bmp, later, 200'000'000);
        ASSERT_EQ(RunKelvoConvert({"-u", option, bmp}).exitStatus, 0);

        // Seed 2 gives a different picture, so a skipped conversion would leave the old PNG and
        // fail the picture check.
        const test::TestPicture rewritten = test::WritePicture(bmp, 2);
        if (option == "--timestamp") {
            // later+1.5 s still rounds down to `later`, the stamp the PNG already carries.
            SetModified(bmp, later + 1, 500'000'000);  // the PNG's stamp still
        } else {
            struct stat written {};
            ASSERT_EQ(::stat(png.c_str(), &written), 0);
            // Copies the PNG's own modification time to the nanosecond onto the rewritten bitmap,
            // so the times match exactly.
            SetModified(bmp, written.st_mtim.tv_sec, written.st_mtim.tv_nsec);
        }
        const ProgramRun run = RunKelvoConvert({"-u", option, bmp});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(StartLines(run.out).size(), 1u) << run.out;
        test::ExpectPngShows(png, rewritten);
    }
}

// --- Folders that cannot be read ------------------------------------------------

// Runs kelvo-convert as an ordinary user: as root through setpriv (a copy of the
// program where that user can run it), otherwise as ourselves.
class OrdinaryUser {
public:
    // As an ordinary user nothing changes and the program runs directly. As root the test needs
    // setpriv, and otherwise reports a reason to skip. The scratch folder is opened to group and
    // others for listing and entry, and the copied executable is run under a prefix that drops to
    // nobody/nogroup with no extra groups.
    explicit OrdinaryUser(const fs::path& scratch) {
        if (::geteuid() != 0) return;
        if (::access("/usr/bin/setpriv", X_OK) != 0) {
            skip_ = "setpriv is missing: cannot drop the superuser's rights";
            return;
        }
        fs::permissions(scratch, fs::perms::owner_all | fs::perms::group_exec |
                                     fs::perms::others_exec | fs::perms::group_read |
                                     fs::perms::others_read);
        options_.executable = (scratch / "kelvo-convert").string();
        fs::copy_file(KELVO_CONVERT_EXECUTABLE, options_.executable);
        // Placed before the executable on the command line.
        options_.prefix = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    const std::string& Skip() const { return skip_; }
    const test::RunOptions& Options() const { return options_; }

private:
    std::string skip_;
    test::RunOptions options_;
};

TEST(KelvoConvert, RecursiveReportsFoldersItCannotRead) {
    test::TempDir dir;
    const OrdinaryUser user(dir.Path());
    // Skips only when running as root without setpriv.
    if (!user.Skip().empty()) GTEST_SKIP() << user.Skip();
    fs::create_directories(dir.Path() / "top/locked/inner");
    const test::TestPicture a = test::WritePicture(dir.File("top/a.bmp"), 1);
    test::WritePicture(dir.File("top/locked/x.bmp"), 2);
    // top and a.bmp are opened to everyone, so the dropped user can read the bitmap and write
    // a.png beside it.
    fs::permissions(dir.Path() / "top", fs::perms::all);
    fs::permissions(dir.Path() / "top/a.bmp", fs::perms::all);
    // Write-only for the owner: no read or search bit, so the folder cannot be listed by its owner
    // or by others.
    fs::permissions(dir.Path() / "top/locked", fs::perms::owner_write);

    const std::string locked = dir.File("top/locked");
    // The line carries no "#k/n", because a folder is not a numbered file.
    const std::string failure = "変換失敗 : " + locked + " : フォルダ " + locked +
                                " は読めません（アクセスが拒否されました）\n";
    const ProgramRun below = RunKelvoConvert({"-r", "-q", dir.File("top")}, user.Options());
    EXPECT_EQ(below.exitStatus, 1);
    EXPECT_EQ(below.err, failure);
    // The unreadable folder counts as one failure next to the one success.
    EXPECT_TRUE(below.out.starts_with("成功 1件、失敗 1件、")) << below.out;
    test::ExpectPngShows(dir.File("top/a.png"), a);

    // Naming the locked folder itself still gives a counted failure (status 1), unlike a folder
    // named without -r, which is a usage error.
    const ProgramRun named = RunKelvoConvert({"-r", "-q", locked}, user.Options());
    EXPECT_EQ(named.exitStatus, 1) << "an unreadable folder is no usage error";
    EXPECT_EQ(named.err, failure);
    EXPECT_TRUE(named.out.starts_with("成功 0件、失敗 1件、")) << named.out;
    // Gives the owner back full rights, so the locked folder can be listed again after the test.
    fs::permissions(dir.Path() / "top/locked", fs::perms::owner_all);
}

}  // namespace
}  // namespace kelvo
