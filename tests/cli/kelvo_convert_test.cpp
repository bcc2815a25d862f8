// kelvo-convert end to end: the built executable on temporary folders. Options
// are checked in the written bytes, pictures through libpng.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/picture_checks.h"
#include "tests/cli/program_run.h"
#include "tests/support/bmp_files.h"
#include "tests/support/png_oracle.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using test::Lines;
using test::ProgramRun;
using test::RunKelvoConvert;
using namespace std::string_literals;

const std::string kClosingPrefix = "変換終了しました 所要時間:";

using test::ExpectPngShows;
using test::WritePicture;

std::uint64_t FileSize(const std::string& path) {
    return fs::file_size(path);
}

// The closing line with any two-decimal time.
bool IsClosingLine(const std::string& line) {
    // The time must be digits with exactly two decimals, for example "所要時間:12.34秒" gives "12.34",
    // with the dot at 2 and size 5. The trailing "秒" is three bytes in UTF-8, which is why 3 is
    // subtracted.
    if (!line.starts_with(kClosingPrefix) || !line.ends_with("秒")) return false;
    const std::string time =
        line.substr(kClosingPrefix.size(), line.size() - kClosingPrefix.size() - 3);
    const auto dot = time.find('.');
    return dot != std::string::npos && dot > 0 && time.size() == dot + 3 &&
           std::all_of(time.begin(), time.end(), [](char c) { return c == '.' || isdigit(c); });
}

// The summary as the program prints it, with both byte totals in full.
std::string Summary(int converted, int failed, std::uint64_t read, std::uint64_t written) {
    return "成功 " + std::to_string(converted) + "件、失敗 " + std::to_string(failed) +
           "件、読み込み " + std::to_string(read) + " バイト、書き込み " + std::to_string(written) +
           " バイト";
}

// The output buffer holds 1 MiB. The largest images here, 600x400 RGB, inflate to (1 + 1800) x 400
// = 720,400 bytes. Anything over the buffer makes uncompress fail the EXPECT.
std::vector<std::uint8_t> InflateAll(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out(1 << 20);
    uLongf size = out.size();
    EXPECT_EQ(uncompress(out.data(), &size, data.data(), data.size()), Z_OK);
    out.resize(size);
    return out;
}

// --- Options -----------------------------------------------------------------

struct OptionCase {
    std::string name;
    std::vector<std::string> args;
    int interlace;   // IHDR
    int levelFlags;  // FLEVEL of the zlib header: 0 for level 1, 2 for 6, 3 for 9
    int rowFilter;   // every row's filter byte, or -1 for the adaptive choice
};

std::ostream& operator<<(std::ostream& out, const OptionCase& c) {
    return out << c.name;
}

class Options : public testing::TestWithParam<OptionCase> {};

// A 64x48 bitmap written without alpha, so the PNG rows are RGB. The picture is checked first,
// then IHDR's interlace byte, the zlib level bits and, for non-interlaced output, each row's
// filter byte.
TEST_P(Options, ReachTheFile) {
    const OptionCase& c = GetParam();
    test::TempDir dir;
    const test::TestPicture picture = WritePicture(dir.File("a.bmp"), 7, false, 64, 48);
    std::vector<std::string> args = c.args;
    args.push_back(dir.File("a.bmp"));
    const ProgramRun run = RunKelvoConvert(args);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    ExpectPngShows(dir.File("a.png"), picture);

    const auto chunks = test::ReadPngChunks(test::ReadWholeFile(dir.File("a.png")));
    ASSERT_EQ(chunks.front().type, "IHDR");
    // Byte 12 of IHDR's data is the interlace method.
    EXPECT_EQ(chunks.front().data[12], c.interlace);
    std::vector<std::uint8_t> idat;
    for (const auto& chunk : chunks) {
        if (chunk.type == "IDAT") idat.insert(idat.end(), chunk.data.begin(), chunk.data.end());
    }
    ASSERT_GE(idat.size(), 2u);
    // The second zlib header byte is FLG. Its top two bits are FLEVEL.
    EXPECT_EQ(idat[1] >> 6, c.levelFlags);
    if (c.interlace != 0) return;  // rows of passes: the picture check above covers them

    const std::vector<std::uint8_t> rows = InflateAll(idat);
    // One filter byte plus three bytes per pixel gives 193 per row, 9,264 for the 48 rows.
    const std::size_t rowBytes = 1 + 3 * 64;
    ASSERT_EQ(rows.size(), rowBytes * 48);
    std::set<int> filters;
    for (std::size_t y = 0; y < 48; ++y) filters.insert(rows[y * rowBytes]);
    if (c.rowFilter >= 0) {
        EXPECT_EQ(filters, std::set<int>{c.rowFilter});
    } else {
        // The adaptive choice must use at least two filters over the 48 rows, all within PNG's
        // 0..4 range.
        EXPECT_GT(filters.size(), 1u) << "the adaptive choice gave one filter for every row";
        EXPECT_LE(*filters.rbegin(), 4);
    }
}

// "defaults" and "filter_just" both give the adaptive choice at FLEVEL 3. In "all_at_once" the
// interlace makes the test return before rows are read, so its filter value goes unchecked.
INSTANTIATE_TEST_SUITE_P(
    KelvoConvert, Options,
    testing::Values(
        OptionCase{"defaults", {}, 0, 3, -1},
        OptionCase{"filter_just", {"--filter=just"}, 0, 3, -1},
        OptionCase{"filter_none", {"--filter=none"}, 0, 3, 0},
        OptionCase{"filter_sub", {"--filter=sub"}, 0, 3, 1},
        OptionCase{"filter_up", {"--filter", "up"}, 0, 3, 2},
        OptionCase{"filter_avg", {"--filter=avg"}, 0, 3, 3},
        OptionCase{"filter_paeth", {"--filter=paeth"}, 0, 3, 4},
        OptionCase{"level_speed", {"--level=speed"}, 0, 0, -1},
        OptionCase{"level_standard", {"--level=standard"}, 0, 2, -1},
        OptionCase{"level_best", {"--level=best"}, 0, 3, -1},
        OptionCase{"interlace_adam7", {"--interlace=adam7"}, 1, 3, -1},
        OptionCase{"interlace_none", {"--interlace=none"}, 0, 3, -1},
        OptionCase{"engine_zlib", {"--engine=zlib"}, 0, 3, -1},
        OptionCase{"engine_zlib_speed", {"--engine", "zlib", "--level=speed"}, 0, 0, -1},
        OptionCase{"engine_fast", {"--engine=fast", "--level=standard"}, 0, 2, -1},
        OptionCase{
            "all_at_once", {"--filter=sub", "--level=speed", "--interlace=adam7", "-j1"}, 1, 0, 1}),
    [](const auto& param) { return param.param.name; });

// The bitmap is set to a fixed local time long past. By default the PNG takes that time,
// --no-timestamp leaves it at the moment of writing, and when both options are given the later one
// wins.
TEST(KelvoConvert, TimeStampIsTheBitmapsUnlessSwitchedOff) {
    test::TempDir dir;
    WritePicture(dir.File("a.bmp"), 1);
    std::tm local{};
    local.tm_year = 2001 - 1900;
    local.tm_mon = 1;
    local.tm_mday = 3;
    local.tm_hour = 4;
    local.tm_min = 5;
    local.tm_sec = 6;
    local.tm_isdst = -1;
    const std::time_t stamp = std::mktime(&local);
    // Sets access and modification time together. Only the modification time is compared.
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.File("a.bmp").c_str(), times, 0), 0);
    const auto modified = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(dir.File("a.png").c_str(), &st), 0);
        return st.st_mtime;
    };

    ASSERT_EQ(RunKelvoConvert({dir.File("a.bmp")}).exitStatus, 0);
    EXPECT_EQ(modified(), stamp);
    ASSERT_EQ(RunKelvoConvert({"--no-timestamp", dir.File("a.bmp")}).exitStatus, 0);
    // The moment of writing is more than a day after the fixed past stamp.
    EXPECT_GT(modified(), stamp + 86400);
    ASSERT_EQ(RunKelvoConvert({"--no-timestamp", "--timestamp", dir.File("a.bmp")}).exitStatus, 0);
    EXPECT_EQ(modified(), stamp);
}

// --- Usage --------------------------------------------------------------------

struct UsageCase {
    std::vector<std::string> args;
    std::string err;
};

// Each case exits with status 2, prints one line on standard error and nothing on standard output.
// The valid a.bmp named beside each error never becomes a.png, so arguments are checked before
// anything converts. Notable cases: "-0x" is read as -0 followed by an unknown -x, an unreadable
// --files-from list is a usage error, and names none of which end in .bmp ("a.bmp.png", "bmp")
// count as no BMP given.
TEST(KelvoConvert, UsageErrorsNameTheOptionAndWhatItAllows) {
    const std::string options =
        "（使えるオプション: --filter, --level, --interlace, --engine, --timestamp, "
        "--no-timestamp, -r/--recursive, -o/--output-dir, -u/--update, -n/--dry-run, "
        "--files-from, -0/--null, --shard, -j/--jobs, --verify, --trash, --progress, "
        "--no-progress, -q/--quiet, -h/--help, --version）";
    test::TempDir dir;
    WritePicture(dir.File("a.bmp"), 1);
    const std::string a = dir.File("a.bmp");
    const UsageCase cases[] = {
        {{"--bogus", a}, "不明なオプションです: --bogus" + options},
        {{"-x", a}, "不明なオプションです: -x" + options},
        {{"--filter=zig", a},
         "--filter の値 'zig' は使えません（使える値: just, none, sub, up, avg, paeth）"},
        {{"--level=9", a}, "--level の値 '9' は使えません（使える値: speed, standard, best）"},
        {{"--interlace=yes", a}, "--interlace の値 'yes' は使えません（使える値: none, adam7）"},
        {{"-j", "0", a}, "-j の値 '0' は使えません（使える値: 1 以上の整数）"},
        {{"--jobs=2x", a}, "--jobs の値 '2x' は使えません（使える値: 1 以上の整数）"},
        {{a, "--level"}, "--level には値が必要です（使える値: speed, standard, best）"},
        {{"--verify=yes", a}, "--verify は値をとりません"},
        {{"-0x", a}, "不明なオプションです: -x" + options},
        {{"--shard=0/3", a},
         "--shard の値 '0/3' は使えません（使える値: K/N（1 ≦ K ≦ N の整数））"},
        {{"--shard=4/3", a},
         "--shard の値 '4/3' は使えません（使える値: K/N（1 ≦ K ≦ N の整数））"},
        {{"--shard", "1/", a},
         "--shard の値 '1/' は使えません（使える値: K/N（1 ≦ K ≦ N の整数））"},
        {{a, "-o"}, "-o には値が必要です（使える値: フォルダの名前）"},
        {{"--output-dir=", a}, "--output-dir の値 '' は使えません（使える値: フォルダの名前）"},
        {{"--files-from=" + dir.File("missing.txt")},
         "--files-from のファイル " + dir.File("missing.txt") +
             " は読めません（ファイルまたはフォルダがありません）"},
        {{a, dir.Path().string()},
         dir.Path().string() +
             " はフォルダです（フォルダの中のBMPファイルを変換するには -r を付けてください）"},
        {{}, "BMPファイルが指定されていません"},
        {{dir.File("a.txt"), dir.File("a.bmp.png"), dir.File("bmp")},
         "BMPファイルが指定されていません"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ProgramRun run = RunKelvoConvert(c.args);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.err, c.err + "\n");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(dir.File("a.png"))) << "a usage error converted a file";
}

TEST(KelvoConvert, HelpAndVersion) {
    for (const char* help : {"-h", "--help"}) {
        // --help is followed by an unknown option, and the status is still 2.
        const ProgramRun run = RunKelvoConvert({help, "--bogus-is-not-reached-after-help"});
        // An unknown option is refused wherever it stands.
        EXPECT_EQ(run.exitStatus, 2);
    }
    const ProgramRun help = RunKelvoConvert({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_TRUE(help.out.starts_with("使い方: kelvo-convert [オプション] ファイル|フォルダ...\n"));
    // Each option must appear in the help text exactly in this form.
    for (const char* option : {"--filter=just|none|sub|up|avg|paeth", "--level=speed|standard|best",
                               "--interlace=none|adam7", "--timestamp | --no-timestamp",
                               "-r, --recursive", "-j N, --jobs=N", "--verify", "-q, --quiet"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const ProgramRun version = RunKelvoConvert({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_TRUE(version.out.starts_with("kelvo-convert ")) << version.out;
}

// --- Lines, failures, folders ----------------------------------------------------

TEST(KelvoConvert, StartLinesClosingLineAndSummary) {
    // Three names whose endings differ in case, run with two jobs. Standard output must hold
    // exactly three start lines in argument order, numbered k/3, then the closing line and the
    // summary.
    test::TempDir dir;
    const std::vector<std::string> names = {"b.bmp", "a.BMP", "c.Bmp"};
    std::vector<test::TestPicture> pictures;
    std::vector<std::string> args = {"-j", "2"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        pictures.push_back(WritePicture(dir.File(names[i]), static_cast<std::uint32_t>(i)));
        args.push_back(dir.File(names[i]));
    }
    const ProgramRun run = RunKelvoConvert(args);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    std::uint64_t read = 0, written = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The names are one letter long, so "b.bmp" becomes "b.png".
        const std::string png = dir.File(names[i].substr(0, 1) + ".png");
        EXPECT_EQ(lines[i], "変換開始#" + std::to_string(i + 1) + "/3 : " + dir.File(names[i]) +
                                " -> " + png);
        ExpectPngShows(png, pictures[i]);
        // The summary's byte totals are the sums of the bitmaps' and the PNGs' file sizes.
        read += FileSize(dir.File(names[i]));
        written += FileSize(png);
    }
    EXPECT_TRUE(IsClosingLine(lines[3])) << lines[3];
    EXPECT_EQ(lines[4], Summary(3, 0, read, written));

    // With -q, standard output holds only the summary: no start lines and no closing line.
    const ProgramRun quiet = RunKelvoConvert({"-q", dir.File("a.BMP")});
    EXPECT_EQ(quiet.exitStatus, 0);
    EXPECT_EQ(quiet.out,
              Summary(1, 0, FileSize(dir.File("a.BMP")), FileSize(dir.File("a.png"))) + "\n");
}

TEST(KelvoConvert, FailuresAreReportedWithTheirReasonAndLeaveOldFilesAlone) {
    test::TempDir dir;
    const test::TestPicture good = WritePicture(dir.File("good.bmp"), 3);
    // "BM" and three bytes: a bitmap signature with nothing valid behind it.
    test::WriteBytes(dir.File("broken.bmp"), {'B', 'M', 1, 2, 3});
    test::WriteBytes(dir.File("broken.png"), {'o', 'l', 'd'});
    test::WriteBytes(dir.File("empty.bmp"), {});
    const test::TestPicture twin = WritePicture(dir.File("twin.bmp"), 4);
    // A second file differing only in case, which maps to the same twin.png.
    WritePicture(dir.File("twin.BMP"), 5);
    const std::vector<std::string> args = {"-j1",
                                           dir.File("good.bmp"),
                                           dir.File("broken.bmp"),
                                           dir.File("notes.txt"),
                                           dir.File("empty.bmp"),
                                           dir.File("twin.bmp"),
                                           dir.File("missing.bmp"),
                                           dir.File("twin.BMP")};
    // Seven names, but notes.txt is left out of the numbering with no line at all, so the rest
    // count as k/6.
    const ProgramRun run = RunKelvoConvert(args);
    EXPECT_EQ(run.exitStatus, 1);
    const auto failed = [](int n, const std::string& file, const std::string& reason) {
        return "変換失敗#" + std::to_string(n) + "/6 : " + file + " : " + reason;
    };
    EXPECT_EQ(Lines(run.err),
              (std::vector<std::string>{
                  failed(2, dir.File("broken.bmp"), "ビットマップイメージが不正です"),
                  failed(3, dir.File("empty.bmp"), "ビットマップイメージが不正です"),
                  failed(5, dir.File("missing.bmp"),
                         "ファイル " + dir.File("missing.bmp") +
                             " は開けません（ファイルまたはフォルダがありません）"),
                  // twin.bmp already makes twin.png.
                  failed(6, dir.File("twin.BMP"),
                         "変換先 " + dir.File("twin.png") + " は " + dir.File("twin.bmp") +
                             " の変換で使われています"),
              }));
    const auto lines = Lines(run.out);
    // Six start lines, one for each numbered file including those that fail, then the closing line
    // and the summary.
    ASSERT_EQ(lines.size(), 8u) << run.out;
    // twin.BMP gets its start line even though it then fails.
    EXPECT_EQ(lines[5], "変換開始#6/6 : " + dir.File("twin.BMP") + " -> " + dir.File("twin.png"));
    // Only good.bmp and twin.bmp, the two successes, add to the read and written totals.
    EXPECT_EQ(lines[7],
              Summary(2, 4, FileSize(dir.File("good.bmp")) + FileSize(dir.File("twin.bmp")),
                      FileSize(dir.File("good.png")) + FileSize(dir.File("twin.png"))));
    ExpectPngShows(dir.File("good.png"), good);
    ExpectPngShows(dir.File("twin.png"), twin);
    // broken.png keeps its old bytes after broken.bmp fails.
    EXPECT_EQ(test::ReadWholeFile(dir.File("broken.png")),
              (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    for (const char* absent : {"empty.png", "missing.png"}) {
        EXPECT_FALSE(fs::exists(dir.File(absent))) << absent;
    }
    // A sorted listing compared whole, so a leftover temporary or a PNG for missing.bmp or
    // empty.bmp fails it.
    const std::vector<std::string> left = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }();
    EXPECT_EQ(left, (std::vector<std::string>{"broken.bmp", "broken.png", "empty.bmp", "good.bmp",
                                              "good.png", "twin.BMP", "twin.bmp", "twin.png"}))
        << "no temporary file may stay behind";
}

TEST(KelvoConvert, RecursiveConvertsBitmapsAllLevelsDownWithAnyNames) {
    test::TempDir dir;
    fs::create_directories(dir.Path() / "写真 フォルダ" / "深い 階層");
    const std::vector<std::string> bitmaps = {"写真 フォルダ/b 2.BMP",
                                              "写真 フォルダ/深い 階層/夏.Bmp", "z.bmp"};
    std::vector<test::TestPicture> pictures;
    for (std::size_t i = 0; i < bitmaps.size(); ++i)
        pictures.push_back(WritePicture(dir.File(bitmaps[i]), static_cast<std::uint32_t>(10 + i)));
    // Neither memo.txt nor kept.bmp.png ends in .bmp, so recursion must pass them by. The folder
    // named dir.bmp must not be taken for a file.
    test::WriteBytes(dir.File("写真 フォルダ/memo.txt"), {'x'});
    WritePicture(dir.File("写真 フォルダ/kept.bmp.png"), 4);
    fs::create_directory(dir.Path() / "写真 フォルダ" / "dir.bmp");

    // Without -r, a folder is a usage error even when its name ends in .bmp.
    for (const char* folder : {"写真 フォルダ", "写真 フォルダ/dir.bmp"}) {
        const ProgramRun flat = RunKelvoConvert({dir.File(folder)});
        EXPECT_EQ(flat.exitStatus, 2) << "a folder without -r is a usage error";
        EXPECT_EQ(
            flat.err,
            dir.File(folder) +
                " はフォルダです（フォルダの中のBMPファイルを変換するには -r を付けてください）\n");
        EXPECT_EQ(flat.out, "");
    }

    const ProgramRun run = RunKelvoConvert({"-r", "-q", dir.Path().string()});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        // Strips ".bmp" of any case (four characters) and adds ".png" beside each bitmap.
        const std::string png = dir.File(bitmaps[i].substr(0, bitmaps[i].size() - 4) + ".png");
        ExpectPngShows(png, pictures[i]);
    }
    // kept.bmp.png holds bitmap bytes but ends in .png, so it must not become kept.bmp.png.png.
    EXPECT_FALSE(fs::exists(dir.File("写真 フォルダ/kept.bmp.png.png")));
    EXPECT_FALSE(fs::exists(dir.File("写真 フォルダ/memo.png")));

    // A folder and a file named together. Numbering runs over both folder bitmaps and z.bmp, 3 in
    // all.
    const ProgramRun listed =
        RunKelvoConvert({"--recursive", dir.File("写真 フォルダ"), dir.File("z.bmp")});
    EXPECT_EQ(listed.exitStatus, 0);
    const auto lines = Lines(listed.out);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "変換開始#1/3 : " + dir.File(bitmaps[0]) + " -> " +
                            dir.File("写真 フォルダ/b 2.png"));
    EXPECT_EQ(lines[1], "変換開始#2/3 : " + dir.File(bitmaps[1]) + " -> " +
                            dir.File("写真 フォルダ/深い 階層/夏.png"));
    EXPECT_EQ(lines[2], "変換開始#3/3 : " + dir.File("z.bmp") + " -> " + dir.File("z.png"));
}

// --- Named inputs -------------------------------------------------------------

// The list's text in UTF-16LE after its byte order mark, as PowerShell's `>`
// writes it; through iconv.
std::string Utf16List(const std::string& text) {
    // An output of four bytes per input byte plus two bytes for the byte order mark is always
    // enough. `room` ends as the unused tail, which the resize trims.
    const iconv_t convert = ::iconv_open("UTF-16LE", "UTF-8");
    EXPECT_NE(convert, reinterpret_cast<iconv_t>(-1));
    std::string in = text, out(text.size() * 4 + 2, '\0');
    char* from = in.data();
    char* to = out.data() + 2;
    std::size_t left = in.size(), room = out.size() - 2;
    EXPECT_NE(::iconv(convert, &from, &left, &to, &room), static_cast<std::size_t>(-1));
    ::iconv_close(convert);
    out.resize(out.size() - room);
    // FF FE marks UTF-16 little-endian.
    out[0] = '\xFF', out[1] = '\xFE';
    return out;
}

struct InputCase {
    std::string name;
    // "{d}" stands for the fixture's folder, "{list}" for a name list holding `list`.
    std::vector<std::string> args;
    std::string list;
    // Standard output without the closing line, the summary cut before its
    // byte counts; standard error.
    std::vector<std::string> out;
    std::vector<std::string> err;
    int exitStatus;
};

std::ostream& operator<<(std::ostream& out, const InputCase& c) {
    return out << c.name;
}

class NamedInputs : public testing::TestWithParam<InputCase> {};

// Each named file, folder and listed name gives a line: converted, failed, or
// left out with a warning; none vanishes without a word.
TEST_P(NamedInputs, AreEachAccountedFor) {
    const InputCase& c = GetParam();
    test::TempDir dir;
    const test::TestPicture picture = WritePicture(dir.File("a.bmp"), 3);
    test::WriteBytes(dir.File("notes.txt"), {'x'});
    fs::create_directory(dir.Path() / "empty");
    ASSERT_EQ(::mkfifo(dir.File("pipe.bmp").c_str(), 0600), 0);
    const auto expand = [&](std::string text) {
        for (const auto& [key, value] :
             {std::pair<std::string, std::string>{"{d}", dir.Path().string()},
              {"{list}", dir.File("list.txt")}}) {
            for (std::size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, key.size(), value);
        }
        return text;
    };
    const std::string list = expand(c.list);
    std::ofstream(dir.File("list.txt"), std::ios::binary)
        << (c.name == "list_in_utf16" ? Utf16List(list) : list);
    std::vector<std::string> args = {"-j1"};
    for (const std::string& arg : c.args) args.push_back(expand(arg));

    const ProgramRun run = RunKelvoConvert(args);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    std::vector<std::string> out;
    for (std::string line : Lines(run.out)) {
        if (IsClosingLine(line)) continue;
        // Cutting at "、読み込み" drops the byte counts, so only the success and failure counts are
        // compared.
        if (line.starts_with("成功 ")) line = line.substr(0, line.find("、読み込み"));
        out.push_back(line);
    }
    std::vector<std::string> expectedOut, expectedErr;
    for (const std::string& line : c.out) expectedOut.push_back(expand(line));
    for (const std::string& line : c.err) expectedErr.push_back(expand(line));
    EXPECT_EQ(out, expectedOut);
    EXPECT_EQ(Lines(run.err), expectedErr);
    if (fs::exists(dir.File("a.png"))) ExpectPngShows(dir.File("a.png"), picture);
    // The size on disk must match the bytes read back, and the first byte must still be 'B'.
    EXPECT_EQ(fs::file_size(dir.File("a.bmp")), test::ReadWholeFile(dir.File("a.bmp")).size());
    EXPECT_EQ(test::ReadWholeFile(dir.File("a.bmp"))[0], 'B') << "the bitmap was overwritten";
}

const std::string kConvertA = "変換開始#1/1 : {d}/a.bmp -> {d}/a.png";
const std::string kMissing =
    "ファイル {d}/missing.bmp は開けません（ファイルまたはフォルダがありません）";

// Notes on the cases. A missing file still gets its numbered start line before its failure. A
// missing folder under -r fails without a number and is not counted in /k. A dry run still opens
// each file and reports the missing one and the FIFO, so it exits 1. Listed notes.txt and a listed
// folder only draw "変換しません" warnings. A name with a NUL, kept in the strings by the "s" literal,
// fails unnumbered. A list holding one blank line names nothing.
INSTANTIATE_TEST_SUITE_P(
    KelvoConvert, NamedInputs,
    testing::Values(
        InputCase{"missing_file_beside_a_good_one",
                  {"{d}/missing.bmp", "{d}/a.bmp"},
                  "",
                  {"変換開始#1/2 : {d}/missing.bmp -> {d}/missing.png",
                   "変換開始#2/2 : {d}/a.bmp -> {d}/a.png", "成功 1件、失敗 1件"},
                  {"変換失敗#1/2 : {d}/missing.bmp : " + kMissing},
                  1},
        InputCase{"recursive_missing_folder",
                  {"-r", "{d}/nowhere", "{d}/a.bmp"},
                  "",
                  {kConvertA, "成功 1件、失敗 1件"},
                  {"変換失敗 : {d}/nowhere : {d}/nowhere "
                   "は読めません（ファイルまたはフォルダがありません）"},
                  1},
        InputCase{"recursive_empty_folder",
                  {"-r", "{d}/empty"},
                  "",
                  {"変換するBMPファイルはありません", "成功 0件、失敗 0件"},
                  {},
                  0},
        InputCase{"dry_run_marks_what_would_fail",
                  {"-n", "{d}/missing.bmp", "{d}/pipe.bmp", "{d}/a.bmp"},
                  "",
                  {"変換開始#1/3 : {d}/missing.bmp -> {d}/missing.png（ドライラン）",
                   "変換開始#2/3 : {d}/pipe.bmp -> {d}/pipe.png（ドライラン）",
                   "変換開始#3/3 : {d}/a.bmp -> {d}/a.png（ドライラン）",
                   "ドライラン: 変換するファイル 3件（何も書いていません）"},
                  {"変換失敗#1/3 : {d}/missing.bmp : " + kMissing,
                   "変換失敗#2/3 : {d}/pipe.bmp : ファイル {d}/pipe.bmp は開けません"
                   "（通常のファイルではありません）"},
                  1},
        InputCase{"list_with_crlf",
                  {"--files-from={list}"},
                  "{d}/a.bmp\r\n",
                  {kConvertA, "成功 1件、失敗 0件"},
                  {},
                  0},
        InputCase{"list_with_byte_order_mark",
                  {"--files-from={list}"},
                  "\xEF\xBB\xBF{d}/a.bmp\n",
                  {kConvertA, "成功 1件、失敗 0件"},
                  {},
                  0},
        InputCase{"list_in_utf16",
                  {"--files-from={list}"},
                  "{d}/a.bmp\r\n",
                  {kConvertA, "成功 1件、失敗 0件"},
                  {},
                  0},
        InputCase{
            "list_with_names_it_cannot_take",
            {"--files-from={list}"},
            "{d}/notes.txt\n{d}/empty\n{d}/a.bmp\0.bmp\n{d}/a.bmp\n"s,
            {kConvertA, "成功 1件、失敗 1件"},
            {"変換しません : {d}/notes.txt : 拡張子が .BMP ではありません",
             "変換しません : {d}/empty : フォルダです（フォルダの中のBMPファイルを変換するには -r "
             "を付けてください）",
             "変換失敗 : {d}/a.bmp\0.bmp : 名前にヌル文字があります"s},
            1},
        InputCase{"empty_list",
                  {"--files-from={list}"},
                  "\n",
                  {"変換するBMPファイルはありません", "成功 0件、失敗 0件"},
                  {},
                  0}),
    [](const auto& param) { return param.param.name; });

// One file and two processors: its image data is deflated on both, a stream
// of other bytes with the same filtered rows and the same pixels.
TEST(KelvoConvert, SpareProcessorsDeflateASingleFile) {
    // A 600x400 bitmap run at -j1 and at -j2. The IDAT bytes must differ between the runs yet
    // inflate to the same filtered rows, and both PNGs must show the picture.
    test::TempDir dir;
    const test::TestPicture picture = WritePicture(dir.File("a.bmp"), 11, false, 600, 400);
    std::vector<std::uint8_t> idat[2];
    for (int jobs : {1, 2}) {
        const ProgramRun run =
            RunKelvoConvert({"-j" + std::to_string(jobs), "--level=speed", dir.File("a.bmp")});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        ExpectPngShows(dir.File("a.png"), picture);
        for (const auto& chunk : test::ReadPngChunks(test::ReadWholeFile(dir.File("a.png")))) {
            if (chunk.type == "IDAT")
                idat[jobs - 1].insert(idat[jobs - 1].end(), chunk.data.begin(), chunk.data.end());
        }
    }
    // Different bytes show that the second processor took part in compressing.
    EXPECT_NE(idat[0], idat[1]);
    EXPECT_EQ(InflateAll(idat[0]), InflateAll(idat[1]));
}

// --engine=zlib writes the one stream a plain zlib deflate of the filtered rows
// is, whatever the processors; the default engines write other bytes for the same rows.
TEST(KelvoConvert, ZlibEngineWritesAPlainDeflateOfTheRows) {
    // For each level, the zlib engine's whole IDAT data must equal compress2 at the matching level
    // (1, 6, 9) applied to the rows it inflates to. The default engine must give other bytes that
    // inflate to the same rows.
    test::TempDir dir;
    const test::TestPicture picture = WritePicture(dir.File("a.bmp"), 13, false, 600, 400);
    for (const auto& [name, level] : {std::pair{"speed", 1}, {"standard", 6}, {"best", 9}}) {
        SCOPED_TRACE(name);
        std::vector<std::uint8_t> idat[2];
        for (const bool zlib : {true, false}) {
            std::vector<std::string> args = {"-j2", std::string("--level=") + name,
                                             dir.File("a.bmp")};
            if (zlib) args.insert(args.begin(), "--engine=zlib");
            const ProgramRun run = RunKelvoConvert(args);
            ASSERT_EQ(run.exitStatus, 0) << run.err;
            ExpectPngShows(dir.File("a.png"), picture);
            for (const auto& chunk : test::ReadPngChunks(test::ReadWholeFile(dir.File("a.png")))) {
                if (chunk.type == "IDAT")
                    idat[zlib].insert(idat[zlib].end(), chunk.data.begin(), chunk.data.end());
            }
        }
        // compress2 writes the zlib header, deflate data and Adler-32, which is exactly what the
        // concatenated IDAT data holds.
        const std::vector<std::uint8_t> rows = InflateAll(idat[1]);
        std::vector<std::uint8_t> plain(compressBound(static_cast<uLong>(rows.size())));
        uLongf size = static_cast<uLongf>(plain.size());
        ASSERT_EQ(
            compress2(plain.data(), &size, rows.data(), static_cast<uLong>(rows.size()), level),
            Z_OK);
        plain.resize(size);
        EXPECT_EQ(idat[1], plain);
        EXPECT_NE(idat[0], idat[1]);
        EXPECT_EQ(InflateAll(idat[0]), rows);
    }
}

// Twenty-four files run with four jobs. Every fifth file starting from i = 3 (3, 8, 13, 18, 23) is
// broken, giving 5 failures and 19 successes. Sizes and alpha vary: i = 10 is 79x88 with alpha.
TEST(KelvoConvert, ParallelLinesNeverMixAndStartInFileOrder) {
    test::TempDir dir;
    constexpr int kFiles = 24;
    std::vector<std::string> args = {"--jobs=4", "--level=speed"};
    std::vector<std::string> expectedLines;
    std::vector<test::TestPicture> pictures(kFiles);
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = dir.File("画像 " + std::to_string(100 + i) + ".bmp");
        const std::string png = dir.File("画像 " + std::to_string(100 + i) + ".png");
        if (i % 5 == 3) {
            test::WriteBytes(name, {'B', 'M'});
            expectedLines.push_back("変換失敗#" + std::to_string(i + 1) + "/24 : " + name +
                                    " : ビットマップイメージが不正です");
        } else {
            pictures[i] = WritePicture(name, i, i % 2 == 0, 40 + 13 * (i % 7), 30 + 29 * (i % 4));
        }
        args.push_back(name);
        expectedLines.push_back("変換開始#" + std::to_string(i + 1) + "/24 : " + name + " -> " +
                                png);
    }
    test::RunOptions merged;
    // Standard error is merged into standard output, so a failure line that splices into a start
    // line shows as an unknown line.
    merged.mergeOutput = true;
    const ProgramRun run = RunKelvoConvert(args, merged);
    EXPECT_EQ(run.exitStatus, 1);
    const auto lines = Lines(run.out);
    // 24 start lines and 5 failure lines, then the closing line and the summary: 31 lines.
    ASSERT_EQ(lines.size(), expectedLines.size() + 2) << run.out;
    std::vector<std::string> starts;
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        EXPECT_NE(std::find(expectedLines.begin(), expectedLines.end(), lines[i]),
                  expectedLines.end())
            << "a mixed or unknown line: " << lines[i];
        if (lines[i].starts_with("変換開始")) starts.push_back(lines[i]);
    }
    std::vector<std::string> expectedStarts;
    for (const auto& line : expectedLines)
        if (line.starts_with("変換開始")) expectedStarts.push_back(line);
    // Start lines must appear in argument order. Failure lines may fall anywhere between them.
    EXPECT_EQ(starts, expectedStarts);
    EXPECT_TRUE(IsClosingLine(lines[lines.size() - 2]));
    EXPECT_TRUE(lines.back().starts_with("成功 19件、失敗 5件、")) << lines.back();

    // One at a time gives the same chunks; only tIME, the moment of writing, may differ.
    const auto chunksBesideTime = [](const std::string& png) {
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> chunks;
        for (const auto& chunk : test::ReadPngChunks(test::ReadWholeFile(png)))
            if (chunk.type != "tIME") chunks.emplace_back(chunk.type, chunk.data);
        return chunks;
    };
    std::vector<std::vector<std::pair<std::string, std::vector<std::uint8_t>>>> parallelChunks;
    for (int i = 0; i < kFiles; ++i) {
        if (i % 5 == 3) continue;
        const std::string png = dir.File("画像 " + std::to_string(100 + i) + ".png");
        ExpectPngShows(png, pictures[i]);
        parallelChunks.push_back(chunksBesideTime(png));
    }
    // The same files at one job must give the same chunks, tIME aside, file for file.
    args[0] = "-j1";
    ASSERT_EQ(RunKelvoConvert(args).exitStatus, 1);
    for (int i = 0, k = 0; i < kFiles; ++i) {
        if (i % 5 == 3) continue;
        EXPECT_EQ(chunksBesideTime(dir.File("画像 " + std::to_string(100 + i) + ".png")),
                  parallelChunks[k++]);
    }
}

// --- Verification -------------------------------------------------------------

// A PNG of the picture written by libpng, with one pixel changed; RGB without
// alpha, so that our reader gives a 24-bit bitmap's own layout back.
void WriteAlteredPng(const std::string& path, test::TestPicture picture, int x, int y,
                     bool alphaOnly, bool withAlpha) {
    // Pixels are stored row by row, so (x, y) is at y x width + x. The change flips either the
    // alpha value or the lowest green bit.
    test::Rgba& p = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
    if (alphaOnly) {
        p.a ^= 0x40;
    } else {
        p.g ^= 0x01;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<std::uint8_t> samples;
    for (const test::Rgba& px : picture.pixels) {
        samples.insert(samples.end(), {px.r, px.g, px.b});
        if (withAlpha) samples.push_back(px.a);
    }
    // A row stride of 0 has libpng work the stride out from width and format.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, samples.data(), 0, nullptr))
        << image.message;
}

// First, true output passes --verify with and without interlacing. Each altered case then runs
// with a preloaded shim whose environment names altered.png. Without --verify the run succeeds;
// with it the run fails, naming the colour or alpha difference at (3, 2).
TEST(KelvoConvert, VerifyAcceptsTrueOutputAndCatchesAnAlteredOne) {
    test::TempDir dir;
    const test::TestPicture opaque = WritePicture(dir.File("opaque.bmp"), 5, false);
    const test::TestPicture alpha = WritePicture(dir.File("alpha.bmp"), 6, true);
    for (const char* interlace : {"--interlace=none", "--interlace=adam7"}) {
        const ProgramRun run =
            RunKelvoConvert({"--verify", interlace, dir.File("opaque.bmp"), dir.File("alpha.bmp")});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }

    struct AlteredCase {
        std::string file;
        const test::TestPicture* picture;
        bool alphaOnly;
        bool withAlpha;
        std::string reason;
    };
    const AlteredCase cases[] = {
        {"opaque.bmp", &opaque, false, false, "検証エラー：(3, 2) の色が違います"},
        {"alpha.bmp", &alpha, false, true, "検証エラー：(3, 2) の色が違います"},
        {"alpha.bmp", &alpha, true, true, "検証エラー：(3, 2) のアルファ値が違います"},
    };
    for (const AlteredCase& c : cases) {
        SCOPED_TRACE(c.reason);
        WriteAlteredPng(dir.File("altered.png"), *c.picture, 3, 2, c.alphaOnly, c.withAlpha);
        test::RunOptions shim;
        shim.environment = {std::string("LD_PRELOAD=") + KELVO_RENAME_SHIM,
                            "KELVO_TEST_SUBSTITUTE_PNG=" + dir.File("altered.png"),
                            // The shim comes before the sanitizer runtime in a sanitizer build.
                            "ASAN_OPTIONS=verify_asan_link_order=0"};
        const ProgramRun unchecked = RunKelvoConvert({dir.File(c.file)}, shim);
        EXPECT_EQ(unchecked.exitStatus, 0) << "without --verify the altered file goes unseen";
        const ProgramRun run = RunKelvoConvert({"--verify", dir.File(c.file)}, shim);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.err, "変換失敗#1/1 : " + dir.File(c.file) + " : " + c.reason + "\n");
        EXPECT_TRUE(Lines(run.out).back().starts_with("成功 0件、失敗 1件、")) << run.out;
    }
}

using Bytes = std::vector<std::uint8_t>;

// A chunk as a PNG holds it, with its CRC.
void PutChunk(Bytes& out, const std::string& type, const Bytes& data) {
    // Writes the length big-endian, then the type and data, then a CRC-32 over type and data
    // together, as PNG lays out a chunk.
    const auto put32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    put32(static_cast<std::uint32_t>(data.size()));
    Bytes typed(type.begin(), type.end());
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The fewest first bytes of `stream` that inflate to `rawSize` bytes.
std::size_t BytesForRows(const Bytes& stream, std::size_t rawSize) {
    // Tries prefixes of growing length, one byte more each time, with a fresh inflate for each.
    // The output buffer has one byte to spare. It returns the first prefix that yields all the row
    // bytes, or the whole stream if none does.
    Bytes raw(rawSize + 1);
    for (std::size_t used = 1;; ++used) {
        z_stream z{};
        inflateInit(&z);
        z.next_in = const_cast<Bytef*>(stream.data());
        z.avail_in = static_cast<uInt>(used);
        z.next_out = raw.data();
        z.avail_out = static_cast<uInt>(raw.size());
        inflate(&z, Z_SYNC_FLUSH);
        const std::size_t out = z.total_out;
        inflateEnd(&z);
        if (out >= rawSize || used == stream.size()) return used;
    }
}

// A file --verify must refuse though every pixel reads back right, whatever
// reaches it between writing and reading: each kind of damage that a lenient
// reader lets through, and that pngcheck and libpng refuse.
TEST(KelvoConvert, VerifyRefusesADamagedContainer) {
    test::TempDir dir;
    WritePicture(dir.File("p.bmp"), 7, false);
    ASSERT_EQ(RunKelvoConvert({"--verify", dir.File("p.bmp")}).exitStatus, 0);
    const Bytes good = test::ReadWholeFile(dir.File("p.png"));
    const std::vector<test::PngChunk> chunks = test::ReadPngChunks(good);
    const auto idat = std::find_if(chunks.begin(), chunks.end(),
                                   [](const test::PngChunk& c) { return c.type == "IDAT"; });
    ASSERT_NE(idat, chunks.end());
    // The cases below rebuild files from a single IDAT and assume it is followed directly by IEND.
    ASSERT_EQ(std::next(idat)->type, "IEND") << "one IDAT, then IEND";
    const Bytes& stream = idat->data;
    // Everything before the image data, as written.
    const Bytes header = [&] {
        // The 8-byte signature followed by every chunk before the IDAT, rewritten with their CRCs.
        Bytes out(good.begin(), good.begin() + 8);
        for (auto c = chunks.begin(); c != idat; ++c) PutChunk(out, c->type, c->data);
        return out;
    }();
    // Offset of the IDAT's length field, from which the CRC position below is worked out.
    const std::size_t idatAt = header.size();
    const auto file = [&](const std::vector<std::pair<std::string, Bytes>>& rest) {
        Bytes out = header;
        for (const auto& [type, data] : rest) PutChunk(out, type, data);
        return out;
    };
    const auto part = [&](std::size_t from, std::size_t to) {
        return Bytes(stream.begin() + static_cast<std::ptrdiff_t>(from),
                     stream.begin() + static_cast<std::ptrdiff_t>(to));
    };
    const std::size_t n = stream.size();
    // The last four stream bytes are the Adler-32. Flipping one bit of it gives a checksum that no
    // longer matches.
    Bytes wrongAdler = part(n - 4, n);
    wrongAdler[3] ^= 1;
    ASSERT_EQ(chunks[0].type, "IHDR");
    ASSERT_EQ(chunks[0].data[9], 2) << "true colour";
    // Only the low two bytes of each IHDR field are read, which is enough for pictures under
    // 65,536 pixels wide and high.
    const std::size_t width = chunks[0].data[2] << 8 | chunks[0].data[3];
    const std::size_t height = chunks[0].data[6] << 8 | chunks[0].data[7];
    // The size of the raw rows is one filter byte plus three bytes per pixel in each row. The
    // assertion ensures every row decodes before the Adler-32 begins.
    const std::size_t rowsEnd = BytesForRows(stream, (1 + 3 * width) * height);
    ASSERT_LT(rowsEnd, n - 4);
    Bytes badCrc = good;
    // The IDAT's CRC follows its 4-byte length, 4-byte type and n data bytes.
    badCrc[idatAt + 8 + n] ^= 1;  // the IDAT's CRC
    Bytes badSignature = good;
    badSignature[1] = 'Q';
    // The file is cut inside the IDAT right after the bytes that yield every row, so pixels could
    // still read back.
    const Bytes cutAfterTheRows(good.begin(),
                                good.begin() + static_cast<std::ptrdiff_t>(idatAt + 8 + rowsEnd));
    Bytes afterIend = good;
    afterIend.push_back(0);

    // These cases are reported with the reader's own message instead of the container check's.
    const std::string kReadError = "Read Image (PNG): Read Error";
    const auto container = [](const std::string& what) {
        return "検証エラー：PNGの構造が不正です (" + what + ")";
    };
    struct Case {
        const char* name;
        Bytes bytes;
        std::string reason;
    };
    const Case cases[] = {
        {"IDAT CRC wrong", badCrc, container("IDAT CRC")},
        {"signature wrong", badSignature, container("signature")},
        {"cut after the last row", cutAfterTheRows, container("cut in a chunk")},
        {"no IEND", file({{"IDAT", stream}}), container("cut after IDAT")},
        {"data after IEND", afterIend, container("data after IEND")},
        {"IDATs apart",
         file({{"IDAT", part(0, n / 2)},
               {"tEXt", {'a', 0, 'b'}},
               {"IDAT", part(n / 2, n)},
               {"IEND", {}}}),
         container("IDAT apart from the others")},
        {"wrong Adler-32 in a later IDAT",
         file({{"IDAT", part(0, n - 4)}, {"IDAT", wrongAdler}, {"IEND", {}}}), kReadError},
        {"stream without Adler-32", file({{"IDAT", part(0, n - 4)}, {"IEND", {}}}), kReadError},
        {"data after the stream", file({{"IDAT", part(0, n) + Bytes{1, 2}}, {"IEND", {}}}),
         kReadError},
        {"IDAT after the stream", file({{"IDAT", stream}, {"IDAT", {1, 2}}, {"IEND", {}}}),
         kReadError},
    };
    // The same file whole, in IDATs split anywhere, passes.
    test::WriteBytes(dir.File("split.png"), file({{"IDAT", part(0, 1)},
                                                  {"IDAT", {}},
                                                  {"IDAT", part(1, n - 2)},
                                                  {"IDAT", part(n - 2, n)},
                                                  {"IEND", {}}}));
    test::RunOptions shim;
    shim.environment = {std::string("LD_PRELOAD=") + KELVO_RENAME_SHIM,
                        "KELVO_TEST_SUBSTITUTE_PNG=" + dir.File("damaged.png"),
                        "ASAN_OPTIONS=verify_asan_link_order=0"};
    // The split file is substituted first and must pass: IDATs split at any point, including an
    // empty one, are accepted.
    std::filesystem::copy_file(dir.File("split.png"), dir.File("damaged.png"));
    const ProgramRun whole = RunKelvoConvert({"--verify", dir.File("p.bmp")}, shim);
    EXPECT_EQ(whole.exitStatus, 0) << whole.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites damaged.png, the file the shim's environment names.
        test::WriteBytes(dir.File("damaged.png"), c.bytes);
        const ProgramRun run = RunKelvoConvert({"--verify", dir.File("p.bmp")}, shim);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.err, "変換失敗#1/1 : " + dir.File("p.bmp") + " : " + c.reason + "\n");
    }
}

}  // namespace
}  // namespace kelvo
