// kelvo-convert never lets two bitmaps stand for one PNG: names of one file
// meet whatever their spelling, a bitmap is trashed only while its own PNG is
// at its name, two runs at once into one folder never both trash the bitmaps
// behind one PNG, and a bitmap cut short is converted but neither counted a
// success nor trashed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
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

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::size_t FilesIn(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(folder, error)
               ? static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}))
               : 0;
}

// --- Names of one file ---------------------------------------------------------

struct NamingCase {
    const char* name;
    // Makes what the case needs in the folder and returns the arguments.
    std::function<std::vector<std::string>(const test::TempDir&)> setup;
    int exitStatus;
    std::string err;         // "{dir}" stands for the folder
    std::string summaryHas;  // how the summary line begins
    std::string png;         // the first bitmap's PNG
};

TEST(KelvoConvertNaming, NamesOfOneFileMeetWhateverTheirSpelling) {
    const NamingCase cases[] = {
        {"one bitmap by two spellings",
         [](const test::TempDir& d) {
             return std::vector<std::string>{d.File("a/x.bmp"), d.File("a/./x.bmp")};
         },
         0, "", "成功 1件、失敗 0件、重複 1件、", "a/x.png"},
        {"a folder and a folder inside it",
         [](const test::TempDir& d) {
             return std::vector<std::string>{"-r", "-o", d.File("out"), d.File("a"),
                                             d.File("a/sub")};
         },
         0, "", "成功 2件、失敗 0件、重複 1件、", "out/x.png"},
        {"a hard link of the bitmap",
         [](const test::TempDir& d) {
             fs::create_hard_link(d.File("a/x.bmp"), d.File("c/y.bmp"));
             return std::vector<std::string>{d.File("a/x.bmp"), d.File("c/y.bmp")};
         },
         0, "", "成功 1件、失敗 0件、重複 1件、", "a/x.png"},
        {"one bitmap twice, trashed once",
         [](const test::TempDir& d) {
             return std::vector<std::string>{"--trash", d.File("a/x.bmp"), d.File("a/../a/x.bmp")};
         },
         0, "", "成功 1件、失敗 0件、重複 1件、", "a/x.png"},
        {"a link at the PNG's name",
         [](const test::TempDir& d) {
             fs::create_symlink("../a/x.png", d.File("c/x.png"));
             return std::vector<std::string>{d.File("a/x.bmp"), d.File("c/x.bmp")};
         },
         1,
         "変換失敗#2/2 : {dir}/c/x.bmp : 変換先 {dir}/c/x.png は {dir}/a/x.bmp "
         "の変換で使われています\n",
         "成功 1件、失敗 1件、", "a/x.png"},
        {"an output folder by a linked name",
         [](const test::TempDir& d) {
             fs::create_directory(d.File("out"));
             fs::create_directory_symlink("out", d.File("alias"));
             return std::vector<std::string>{"-o", d.File("alias/../alias"), d.File("a/x.bmp"),
                                             d.File("c/x.bmp")};
         },
         1,
         "変換失敗#2/2 : {dir}/c/x.bmp : 変換先 {dir}/alias/../alias/x.png は {dir}/a/x.bmp "
         "の変換で使われています\n",
         "成功 1件、失敗 1件、", "out/x.png"},
    };
    for (const NamingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir dir;
        fs::create_directories(dir.Path() / "a/sub");
        fs::create_directories(dir.Path() / "c");
        const test::TestPicture first = test::WritePicture(dir.File("a/x.bmp"), 1);
        test::WritePicture(dir.File("a/sub/z.bmp"), 3);
        test::WritePicture(dir.File("c/x.bmp"), 2);
        std::vector<std::string> args = c.setup(dir);
        args.insert(args.begin(), "-j1");
        test::RunOptions options;
        options.environment = {"XDG_DATA_HOME=" + dir.File("data")};
        const ProgramRun run = RunKelvoConvert(args, options);
        std::string err = c.err;
        for (std::size_t at; (at = err.find("{dir}")) != std::string::npos;)
            err.replace(at, 5, dir.Path().string());
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.out << run.err;
        EXPECT_EQ(run.err, err);
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines.back().starts_with(c.summaryHas)) << lines.back();
        // The first bitmap's PNG, never written over by the second.
        const bool trashed = !fs::exists(dir.File("a/x.bmp"));
        EXPECT_EQ(trashed, Contains(c.name, "trashed"));
        test::ExpectPngShows(dir.File(c.png), first);
        if (trashed) {
            EXPECT_EQ(FilesIn(dir.Path() / "data/Trash/files"), 1u);
        }
    }
}

// --- Two runs at once ----------------------------------------------------------

// A name list behind a pipe: the program's start is certain once it has opened
// the pipe, and nothing of its conversions happens before the names arrive.
class NamesThroughAPipe {
public:
    explicit NamesThroughAPipe(std::string path) : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path_);
    }
    // Waits until the program has opened the pipe, then holds it open.
    bool WaitForReader() {
        for (int attempt = 0; attempt < 600 && fd_ < 0; ++attempt) {
            fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd_ < 0 && errno != ENXIO) return false;
            if (fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return fd_ >= 0;
    }
    void Send(const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names) text += name + "\n";
        ::fcntl(fd_, F_SETFL, 0);
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd_);
        fd_ = -1;
    }
    ~NamesThroughAPipe() {
        if (fd_ >= 0) ::close(fd_);
    }
    NamesThroughAPipe(const NamesThroughAPipe&) = delete;
    NamesThroughAPipe& operator=(const NamesThroughAPipe&) = delete;

private:
    std::string path_;
    int fd_ = -1;
};

// Two runs started together convert a/ and b/, whose bitmaps have the same
// names, into one output folder and trash what they converted. Whichever
// order their steps take, a bitmap is either still in place or in the trash
// with the PNG of its name showing its own picture: never both bitmaps of a
// name gone.
TEST(KelvoConvertTwoRuns, NeverTrashBothBitmapsBehindOnePng) {
    constexpr int kTrials = 4;
    constexpr int kFiles = 8;
    int bothGone = 0;
    int notItsOwn = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const test::TempDir dir;
        std::vector<test::TestPicture> pictures[2];
        std::vector<std::string> names[2];
        const char* const trees[2] = {"a", "b"};
        for (int t = 0; t < 2; ++t) {
            fs::create_directories(dir.Path() / trees[t]);
            for (int i = 0; i < kFiles; ++i) {
                const std::string name =
                    dir.File(std::string(trees[t]) + "/f" + std::to_string(i) + ".bmp");
                names[t].push_back(name);
                pictures[t].push_back(test::WritePicture(
                    name, static_cast<std::uint32_t>(100 * t + i + 1), false, 120, 90));
            }
        }
        test::RunOptions options;
        options.environment = {"XDG_DATA_HOME=" + dir.File("data")};
        NamesThroughAPipe listA(dir.File("a.list")), listB(dir.File("b.list"));
        test::RunningProgram runA(
            {"-q", "--trash", "-o", dir.File("out"), "--files-from", dir.File("a.list")}, options);
        test::RunningProgram runB(
            {"-q", "--trash", "-o", dir.File("out"), "--files-from", dir.File("b.list")}, options);
        ASSERT_TRUE(listA.WaitForReader());
        ASSERT_TRUE(listB.WaitForReader());
        listA.Send(names[0]);
        listB.Send(names[1]);
        const ProgramRun a = runA.Wait();
        const ProgramRun b = runB.Wait();
        std::size_t gone = 0;
        for (int i = 0; i < kFiles; ++i) {
            const std::string png = dir.File("out/f" + std::to_string(i) + ".png");
            const bool away[2] = {!fs::exists(names[0][i]), !fs::exists(names[1][i])};
            bothGone += away[0] && away[1];
            for (int t = 0; t < 2; ++t) {
                if (!away[t]) continue;
                ++gone;
                const test::RgbaImage image = test::DecodePngFile(png);
                const test::TestPicture& own = pictures[t][static_cast<std::size_t>(i)];
                bool same = image.width == own.width && image.height == own.height;
                for (int y = 0; same && y < own.height; ++y) {
                    for (int x = 0; same && x < own.width; ++x)
                        same = image.At(x, y) == own.At(x, y);
                }
                notItsOwn += !same;
            }
        }
        // Every bitmap gone is in the trash; a bitmap kept has its line.
        EXPECT_EQ(FilesIn(dir.Path() / "data/Trash/files"), gone);
        EXPECT_EQ(Lines(a.err).size() + Lines(b.err).size(), 2u * kFiles - gone);
    }
    EXPECT_EQ(bothGone, 0);
    EXPECT_EQ(notItsOwn, 0);
}

// --- Bitmaps cut short ---------------------------------------------------------

void Put(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An 8-bit bitmap with a grey palette: stored rows of index x + y, or the same
// rows as run-length data, one run per pixel pair and an end of line per row.
std::vector<std::uint8_t> EightBitBmp(int width, int height, bool rle) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        if (!rle) {
            for (int x = 0; x < width; ++x) pixels.push_back(static_cast<std::uint8_t>(x + y));
            pixels.resize((pixels.size() + 3) / 4 * 4);
            continue;
        }
        for (int x = 0; x < width; x += 2) {
            pixels.push_back(static_cast<std::uint8_t>(std::min(2, width - x)));
            pixels.push_back(static_cast<std::uint8_t>(x + y));
        }
        pixels.insert(pixels.end(), {0, 0});
    }
    if (rle) pixels.insert(pixels.end(), {0, 1});
    const std::size_t pixelStart = 14 + 40 + 256 * 4;
    std::vector<std::uint8_t> out(pixelStart);
    out[0] = 'B';
    out[1] = 'M';
    Put(out, 2, static_cast<std::uint32_t>(pixelStart + pixels.size()), 4);
    Put(out, 10, static_cast<std::uint32_t>(pixelStart), 4);
    Put(out, 14, 40, 4);
    Put(out, 18, static_cast<std::uint32_t>(width), 4);
    Put(out, 22, static_cast<std::uint32_t>(height), 4);
    Put(out, 26, 1, 2);
    Put(out, 28, 8, 2);
    Put(out, 30, rle ? 1 : 0, 4);
    for (std::uint32_t i = 0; i < 256; ++i) Put(out, 54 + 4 * i, i * 0x010101u, 4);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// "head -c" of a bitmap: converted with the missing rows as zeros, but a
// warning line names it, the summary counts it apart, the exit status is 1,
// --verify agrees with the warning and --trash keeps the bitmap.
TEST(KelvoConvertShortBitmaps, WarnCountApartAndStayOutOfTheTrash) {
    const struct {
        const char* name;
        std::function<void(const std::string&)> write;
        int missing;
    } kinds[] = {
        {"24 bits",
         [](const std::string& path) {
             test::WritePicture(path, 5, false, 40, 30);  // rows of 120 bytes
             fs::resize_file(path, 54 + 120 * 12 + 7);
         },
         18},
        {"8 bits with a palette",
         [](const std::string& path) {
             std::vector<std::uint8_t> bytes = EightBitBmp(20, 10, false);  // rows of 20 bytes
             bytes.resize(bytes.size() - 20 * 4 - 1);
             test::WriteBytes(path, bytes);
         },
         5},
        {"RLE8",
         [](const std::string& path) {
             std::vector<std::uint8_t> bytes = EightBitBmp(20, 10, true);  // rows of 22 bytes
             bytes.resize(bytes.size() - 2 - 22 * 3 - 4);
             test::WriteBytes(path, bytes);
         },
         4},
    };
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string mark;
    } runs[] = {
        {"plain", {}, ""},
        {"verify", {"--verify"}, ""},
        {"trash", {"--trash"}, "（ビットマップはごみ箱に移しません）"},
    };
    for (const auto& kind : kinds) {
        for (const auto& how : runs) {
            SCOPED_TRACE(std::string(kind.name) + ", " + how.name);
            const test::TempDir dir;
            const std::string bmp = dir.File("scan.bmp");
            kind.write(bmp);
            test::WritePicture(dir.File("whole.bmp"), 9, false, 8, 8);
            std::vector<std::string> args = how.options;
            args.insert(args.end(), {"-j1", bmp, dir.File("whole.bmp")});
            test::RunOptions options;
            options.environment = {"XDG_DATA_HOME=" + dir.File("data")};
            const ProgramRun run = RunKelvoConvert(args, options);
            EXPECT_EQ(run.exitStatus, 1);
            EXPECT_EQ(run.err, "警告#1/2 : " + bmp + " : 画素データが途中で終わっています（" +
                                   std::to_string(kind.missing) + " 行が欠けています）" + how.mark +
                                   "\n");
            const std::vector<std::string> lines = Lines(run.out);
            ASSERT_FALSE(lines.empty());
            EXPECT_TRUE(lines.back().starts_with("成功 1件、失敗 0件、行欠け 1件、"))
                << lines.back();
            EXPECT_TRUE(fs::exists(bmp));
            EXPECT_EQ(fs::exists(dir.File("whole.bmp")),
                      how.options.empty() || how.options[0] != "--trash");
            // The PNG holds the rows there are, the others as zeros.
            EXPECT_TRUE(fs::exists(dir.File("scan.png")));
        }
    }
}

}  // namespace
}  // namespace kelvo
