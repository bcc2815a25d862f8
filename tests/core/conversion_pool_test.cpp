// The pool under both front ends: how spare processors are shared, the zlib
// engine's single stream whatever the processors, cancelling a file mid-write
// (nothing left behind, the old PNG untouched, later files not started), and
// the events each file gets.
#include "core/conversion_pool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/batch_driver.h"
#include "tests/core/scripted_host.h"
#include "tests/support/bmp_files.h"
#include "tests/support/png_oracle.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// The processors are shared among the files converted at once: a single file,
// or one at a time, takes them all.
TEST(CompressThreadsPerFile, SpareProcessorsGoToTheFilesConvertedAtOnce) {
    const struct {
        std::size_t files, slots;
        unsigned processors;
        int threads;
    } cases[] = {{1, 1, 2, 2}, {1, 2, 2, 2}, {2, 2, 2, 1}, {5, 2, 2, 1}, {5, 1, 2, 2},
                 {3, 2, 8, 4}, {1, 2, 1, 1}, {1, 1, 0, 1}, {0, 2, 4, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(CompressThreadsPerFile(c.files, c.slots, c.processors), c.threads)
            << c.files << " files, " << c.slots << " slots, " << c.processors << " processors";
    }
}

// Records the events in order, one line each.
class EventLog final : public IConversionEvents {
public:
    std::vector<std::string> lines;
    std::vector<int> percents;
    std::function<void(int)> onProgress;

    void FileStarted(const TConversionFile& f) override { Add("started", f); }
    void FileProgress(const TConversionFile&, int percent) override {
        percents.push_back(percent);
        if (onProgress) onProgress(percent);
    }
    void FileConverted(const TConversionFile& f) override { Add("converted", f); }
    void FileFailed(const TConversionFile& f, const std::string& reason) override {
        Add("failed " + reason, f);
    }
    void FileCancelled(const TConversionFile& f) override { Add("cancelled", f); }
    void FileSkipped(const TConversionFile& f, const std::string& first) override {
        Add("skipped as " + first, f);
    }

private:
    void Add(const std::string& what, const TConversionFile& f) {
        lines.push_back(what + " #" + std::to_string(f.Index) + " " +
                        fs::path(f.Source).filename().string());
    }
};

// Every file to its end, one after another as slots come free.
void RunAll(TConversionPool& pool, const std::vector<TConversionFile>& files) {
    for (const TConversionFile& file : files) {
        std::optional<std::size_t> slot;
        while (pool.FinishDone(), pool.ReportProgress(), !(slot = pool.FreeSlot())) {
            pool.WaitForDone(std::chrono::milliseconds(5));
        }
        pool.Start(*slot, file);
    }
    while (pool.FinishDone()) {
        pool.ReportProgress();
        pool.WaitForDone(std::chrono::milliseconds(5));
    }
}

std::vector<std::uint8_t> JoinedIdat(const std::string& png) {
    std::vector<std::uint8_t> data;
    for (const test::PngChunk& chunk : test::ReadPngChunks(test::ReadWholeFile(png))) {
        if (chunk.type == "IDAT") data.insert(data.end(), chunk.data.begin(), chunk.data.end());
    }
    return data;
}

class ConversionPool : public testing::Test {
protected:
    std::string Bitmap(const std::string& name, int width, int height) {
        test::WriteBmpFile(dir_.File(name), test::MakeTestPicture(width, height, 7, false), false);
        return dir_.File(name);
    }
    TConversionFile File(std::size_t index, const std::string& name) const {
        const std::string source = dir_.File(name + ".bmp");
        return {index, source, dir_.File(name + ".png")};
    }

    test::TempDir dir_;
};

TEST_F(ConversionPool, EventsNameEachFileAndItsOutcome) {
    Bitmap("a.bmp", 40, 30);
    Bitmap("c.bmp", 20, 20);
    EventLog events;
    TConversionPool::TSettings settings;
    settings.Files = 3;
    TConversionPool pool(settings, events);
    RunAll(pool, {File(0, "a"), File(1, "missing"), File(2, "c")});
    ASSERT_EQ(events.lines.size(), 6u);
    EXPECT_EQ(events.lines[0], "started #0 a.bmp");
    EXPECT_EQ(events.lines[1], "converted #0 a.bmp");
    EXPECT_EQ(events.lines[2], "started #1 missing.bmp");
    EXPECT_EQ(events.lines[3],
              "failed ファイル " + dir_.File("missing.bmp") +
                  " は開けません（ファイルまたはフォルダがありません） #1 missing.bmp");
    EXPECT_EQ(events.lines[4], "started #2 c.bmp");
    EXPECT_EQ(events.lines[5], "converted #2 c.bmp");
    for (int percent : events.percents) EXPECT_TRUE(percent >= 0 && percent <= 100) << percent;
}

// a.bmp and a.BMP make one a.png: the first converts, the second fails naming
// it; ./a.bmp is a.bmp named again and is skipped. Where names are case-blind
// (Windows) a.BMP and A.bmp are a.bmp too, written last as a.BMP. A pipe named like a bitmap fails
// at once instead of waiting for a writer (POSIX's; Windows has no pipes in folders).
TEST_F(ConversionPool, SharedDestinationsAndPipesFailAndTheBatchGoesOn) {
    test::WriteBmpFile(dir_.File("a.bmp"), test::MakeTestPicture(8, 8, 1, false), false);
    test::WriteBmpFile(dir_.File("a.BMP"), test::MakeTestPicture(8, 8, 2, false), false);
    const bool caseBlind = fs::equivalent(dir_.Path() / "a.bmp", dir_.Path() / "a.BMP");
    Bitmap("b.bmp", 8, 8);
    const std::string png = dir_.File("a.png");
    std::vector<TConversionFile> files = {
        {0, dir_.File("a.bmp"), png},
        {1, dir_.File("a.BMP"), png},
        {2, dir_.File("./a.bmp"), (dir_.Path() / "." / "a.png").string()},
        {3, dir_.File("b.bmp"), dir_.File("b.png")},
        {4, dir_.File("A.bmp"), dir_.File("a.PNG")},
    };
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(dir_.File("pipe.bmp").c_str(), 0600), 0);
    files.push_back({5, dir_.File("pipe.bmp"), dir_.File("pipe.png")});
#endif
    EventLog events;
    TConversionPool::TSettings settings;
    settings.Slots = 2;
    settings.Files = files.size();
    TConversionPool pool(settings, events);
    RunAll(pool, files);

    const auto has = [&](const std::string& line) {
        return std::find(events.lines.begin(), events.lines.end(), line) != events.lines.end();
    };
    const auto taken = [&](const std::string& dest, int index, const std::string& name) {
        return "failed 変換先 " + dest + " は " + dir_.File("a.bmp") + " の変換で使われています #" +
               std::to_string(index) + " " + name;
    };
    EXPECT_TRUE(has("converted #0 a.bmp"));
    // Where names are case-blind a.BMP is a.bmp itself, named again.
    EXPECT_TRUE(caseBlind ? has("skipped as " + dir_.File("a.bmp") + " #1 a.BMP")
                          : has(taken(png, 1, "a.BMP")));
    EXPECT_TRUE(has("skipped as " + dir_.File("a.bmp") + " #2 a.bmp"));
    EXPECT_TRUE(has("converted #3 b.bmp"));
    if (caseBlind) {
        EXPECT_TRUE(has("skipped as " + dir_.File("a.bmp") + " #4 A.bmp"));
    } else {
        EXPECT_TRUE(has("failed ファイル " + dir_.File("A.bmp") +
                        " は開けません（ファイルまたはフォルダがありません） #4 A.bmp"));
    }
#ifndef _WIN32
    EXPECT_TRUE(has("failed ファイル " + dir_.File("pipe.bmp") +
                    " は開けません（通常のファイルではありません） #5 pipe.bmp"));
#endif
    // Two lines a file, one for each skipped.
    EXPECT_EQ(events.lines.size(), 2 * files.size() - (caseBlind ? 3 : 1));
    // The PNG is the first bitmap's: the file as a.bmp held it.
    const test::RgbaImage decoded = test::DecodePngFile(png);
    const test::TestPicture first = test::MakeTestPicture(8, 8, caseBlind ? 2 : 1, false);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) ASSERT_EQ(decoded.Pixel(x, y)[0], first.At(x, y).r);
    }
}

// Two names of one PNG, however they meet, are one destination: the second
// file fails naming the first and the PNG shows the first bitmap. One bitmap
// by two names converts once: the second naming is skipped, and writes nothing.
TEST_F(ConversionPool, NamesOfOneFileMeetWhateverTheirSpelling) {
    struct Case {
        const char* name;
        // Makes what the case needs below its folder and names the two files.
        std::function<std::pair<TConversionFile, TConversionFile>(const fs::path&)> setup;
        bool sameBitmap;  // skipped, else the second fails
    };
    const auto str = [](const fs::path& p) { return p.string(); };
    const Case cases[] = {
#ifndef _WIN32
        {"a link at the PNG's name",
         [&](const fs::path& r) {
             fs::create_symlink("../a/x.png", r / "c/x.png");
             return std::pair{TConversionFile{0, str(r / "a/x.bmp"), str(r / "a/x.png")},
                              TConversionFile{1, str(r / "c/x.bmp"), str(r / "c/x.png")}};
         },
         false},
        {"a linked folder",
         [&](const fs::path& r) {
             fs::create_directory(r / "out");
             fs::create_directory_symlink("out", r / "alias");
             return std::pair{TConversionFile{0, str(r / "a/x.bmp"), str(r / "out/x.png")},
                              TConversionFile{1, str(r / "c/x.bmp"), str(r / "alias/x.png")}};
         },
         false},
        {"'..' after a linked folder",
         [&](const fs::path& r) {
             fs::create_directories(r / "deep/sub");
             fs::create_directory_symlink("deep/sub", r / "hop");
             return std::pair{TConversionFile{0, str(r / "a/x.bmp"), str(r / "deep/x.png")},
                              TConversionFile{1, str(r / "c/x.bmp"), str(r / "hop/../x.png")}};
         },
         false},
        {"a symbolic link to the bitmap",
         [&](const fs::path& r) {
             fs::create_symlink("../a/x.bmp", r / "c/y.bmp");
             return std::pair{TConversionFile{0, str(r / "a/x.bmp"), str(r / "a/x.png")},
                              TConversionFile{1, str(r / "c/y.bmp"), str(r / "c/y.png")}};
         },
         true},
#else
        // Windows compares names without regard to case on every volume.
        {"names that differ in case",
         [&](const fs::path& r) {
             return std::pair{TConversionFile{0, str(r / "a/x.bmp"), str(r / "a/x.png")},
                              TConversionFile{1, str(r / "c/x.bmp"), str(r / "A/X.PNG")}};
         },
         false},
#endif
        {"'.' in the PNG's path",
         [&](const fs::path& r) {
             return std::pair{TConversionFile{0, str(r / "a/x.bmp"), str(r / "a/x.png")},
                              TConversionFile{1, str(r / "c/x.bmp"), str(r / "a/./x.png")}};
         },
         false},
        {"one bitmap by two spellings",
         [&](const fs::path& r) {
             return std::pair{TConversionFile{0, str(r / "a/x.bmp"), str(r / "a/x.png")},
                              TConversionFile{1, str(r / "a/./x.bmp"), str(r / "a/./x.png")}};
         },
         true},
        {"a folder and a folder inside it, into an output folder",
         [&](const fs::path& r) {
             fs::create_directories(r / "out/a");
             return std::pair{TConversionFile{0, str(r / "a/x.bmp"), str(r / "out/a/x.png")},
                              TConversionFile{1, str(r / "a/x.bmp"), str(r / "out/x.png")}};
         },
         true},
        {"a hard link of the bitmap",
         [&](const fs::path& r) {
             fs::create_hard_link(r / "a/x.bmp", r / "c/y.bmp");
             return std::pair{TConversionFile{0, str(r / "a/x.bmp"), str(r / "a/x.png")},
                              TConversionFile{1, str(r / "c/y.bmp"), str(r / "c/y.png")}};
         },
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = dir_.Path() / std::to_string(n++);
        fs::create_directories(root / "a");
        fs::create_directories(root / "c");
        test::WriteBmpFile(str(root / "a/x.bmp"), test::MakeTestPicture(8, 8, 1, false), false);
        test::WriteBmpFile(str(root / "c/x.bmp"), test::MakeTestPicture(8, 8, 2, false), false);
        const auto [first, second] = c.setup(root);
        EventLog events;
        TConversionPool pool(TConversionPool::TSettings{}, events);
        RunAll(pool, {first, second});
        const std::string firstName = fs::path(first.Source).filename().string();
        const std::string secondName = fs::path(second.Source).filename().string();
        if (c.sameBitmap) {
            EXPECT_EQ(events.lines, (std::vector<std::string>{
                                        "started #0 " + firstName, "converted #0 " + firstName,
                                        "skipped as " + first.Source + " #1 " + secondName}));
            EXPECT_TRUE(!fs::exists(second.Dest) || fs::equivalent(second.Dest, first.Dest));
        } else {
            EXPECT_EQ(events.lines, (std::vector<std::string>{
                                        "started #0 " + firstName, "converted #0 " + firstName,
                                        "started #1 " + secondName,
                                        "failed 変換先 " + second.Dest + " は " + first.Source +
                                            " の変換で使われています #1 " + secondName}));
        }
        // The first bitmap's picture, never the second's written over it.
        const test::TestPicture picture = test::MakeTestPicture(8, 8, 1, false);
        const test::RgbaImage decoded = test::DecodePngFile(first.Dest);
        ASSERT_EQ(decoded.width, 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) ASSERT_EQ(decoded.At(x, y), picture.At(x, y));
        }
    }
}

#ifndef _WIN32
// A volume whose folder compares names without regard to case, made for the
// test from an image file: FAT, else ext4 with a case-folding folder. Needs
// the superuser, the tools and the kernel's support; Why() says what was missing.
class CaseFoldingFolder {
public:
    explicit CaseFoldingFolder(const fs::path& scratch)
        : image_(scratch / "volume.img"), mount_(scratch / "mnt") {
        if (::geteuid() != 0) {
            why_ = "mounting needs the superuser";
            return;
        }
        fs::create_directory(mount_);
        const std::string image = Quoted(image_), mount = Quoted(mount_);
        if (Run("truncate -s 8M " + image + " && mkfs.vfat " + image) &&
            Run("mount -o loop " + image + " " + mount)) {
            mounted_ = true;
            folder_ = mount_;
            return;
        }
        if (Run("mkfs.ext4 -q -F -O casefold " + image) &&
            Run("mount -o loop " + image + " " + mount)) {
            mounted_ = true;
            folder_ = mount_ / "folded";
            fs::create_directory(folder_);
            if (Run("chattr +F " + Quoted(folder_))) return;
        }
        why_ = "neither a FAT nor a case-folding ext4 volume can be mounted here";
        folder_.clear();
    }
    ~CaseFoldingFolder() {
        if (mounted_) Run("umount " + Quoted(mount_));
    }
    CaseFoldingFolder(const CaseFoldingFolder&) = delete;
    CaseFoldingFolder& operator=(const CaseFoldingFolder&) = delete;

    const std::string& Why() const { return why_; }
    const fs::path& Folder() const { return folder_; }

private:
    static std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }
    static bool Run(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }

    fs::path image_, mount_, folder_;
    bool mounted_ = false;
    std::string why_;
};

// On a volume that folds case, x.png and X.PNG are one file: the second bitmap
// that would make it fails, whatever case either name has.
TEST_F(ConversionPool, NamesThatDifferInCaseMeetWhereTheVolumeFoldsCase) {
    const CaseFoldingFolder volume(dir_.Path());
    if (!volume.Why().empty()) GTEST_SKIP() << volume.Why();
    const fs::path folder = volume.Folder();
    test::WriteBmpFile(dir_.File("one.bmp"), test::MakeTestPicture(8, 8, 1, false), false);
    test::WriteBmpFile(dir_.File("two.bmp"), test::MakeTestPicture(8, 8, 2, false), false);
    const TConversionFile first{0, dir_.File("one.bmp"), (folder / "x.png").string()};
    const TConversionFile second{1, dir_.File("two.bmp"), (folder / "X.PNG").string()};
    EventLog events;
    TConversionPool pool(TConversionPool::TSettings{}, events);
    RunAll(pool, {first, second});
    EXPECT_EQ(events.lines, (std::vector<std::string>{
                                "started #0 one.bmp", "converted #0 one.bmp", "started #1 two.bmp",
                                "failed 変換先 " + second.Dest + " は " + first.Source +
                                    " の変換で使われています #1 two.bmp"}));
    EXPECT_EQ(test::DecodePngFile(first.Dest).At(0, 0),
              test::MakeTestPicture(8, 8, 1, false).At(0, 0));
}
#endif

// A failure line says why, after the message of what failed.
TEST_F(ConversionPool, FailuresGiveTheSystemsReason) {
    Bitmap("ok.bmp", 4, 4);
    test::WriteBytes(dir_.File("locked.png"), {'o', 'l', 'd'});
    fs::permissions(dir_.File("locked.png"), fs::perms::owner_read);
    fs::copy_file(dir_.File("ok.bmp"), dir_.File("locked.bmp"));
    const std::string longName(300, 'n');  // past any name the file system takes
    const struct {
        TConversionFile file;
        std::string reason;
    } cases[] = {
        {{0, dir_.File("gone.bmp"), dir_.File("gone.png")},
         "ファイル " + dir_.File("gone.bmp") +
             " は開けません（ファイルまたはフォルダがありません）"},
        {{0, dir_.Path().string(), dir_.File("x.png")},
         "ファイル " + dir_.Path().string() + " は開けません（フォルダです）"},
        {{0, dir_.File("locked.bmp"), dir_.File("locked.png")},
         "ファイル " + dir_.File("locked.png") + " を作成できません（アクセスが拒否されました）"},
        {{0, dir_.File("ok.bmp"), dir_.File(longName + ".png")},
         "ファイル " + dir_.File(longName + ".png") + " を作成できません（名前が長すぎます）"},
        {{0, dir_.File("ok.bmp"), dir_.File("no/such/folder/ok.png")},
         "ファイル " + dir_.File("no/such/folder/ok.png") +
             " を作成できません（ファイルまたはフォルダがありません）"},
    };
    for (const auto& c : cases) {
        EventLog events;
        TConversionPool pool(TConversionPool::TSettings{}, events);
        RunAll(pool, {c.file});
        ASSERT_EQ(events.lines.size(), 2u);
        EXPECT_EQ(events.lines[1],
                  "failed " + c.reason + " #0 " + fs::path(c.file.Source).filename().string());
    }
}

TEST_F(ConversionPool, CancelStopsTheFileBeingWrittenAndStartsNoOther) {
    Bitmap("big.bmp", 2400, 2400);
    Bitmap("next.bmp", 16, 16);
    const std::vector<std::uint8_t> oldPng = {'o', 'l', 'd'};
    test::WriteBytes(dir_.File("big.png"), oldPng);

    EventLog events;
    TConversionPool::TSettings settings;
    settings.Options.CompressLevel = 9;
    settings.Files = 2;
    TConversionPool pool(settings, events);
    // Cancelled as soon as the writer has begun, which is long before it ends.
    events.onProgress = [&](int) { pool.Cancel(); };
    RunAll(pool, {File(0, "big"), File(1, "next")});

    EXPECT_EQ(events.lines, (std::vector<std::string>{"started #0 big.bmp", "cancelled #0 big.bmp",
                                                      "cancelled #1 next.bmp"}));
    EXPECT_EQ(test::ReadWholeFile(dir_.File("big.png")), oldPng);
    EXPECT_FALSE(fs::exists(dir_.File("next.png")));
    // Nothing but the two bitmaps and the old PNG: no temporary file is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), {}), 3);
}

// zlib's stream is the one a single deflate writes, however many processors the
// pool could share: the same bytes as a conversion on one processor, through
// the pool with spare processors and through the window's batch.
TEST_F(ConversionPool, ZlibEngineWritesOneStreamWhateverTheProcessors) {
    Bitmap("one.bmp", 1000, 700);
    Bitmap("spread.bmp", 1000, 700);
    Bitmap("window.bmp", 1000, 700);
    TConversionPool::TSettings settings;
    settings.Options.CompressEngine = TCompressEngine::Zlib;
    settings.Options.CompressLevel = 1;
    EventLog events;
    {
        settings.Processors = 1;
        TConversionPool pool(settings, events);
        RunAll(pool, {File(0, "one")});
    }
    {
        settings.Processors = 4;
        TConversionPool pool(settings, events);
        RunAll(pool, {File(0, "spread")});
    }
    test::ScriptedHost host;
    RunBatch(host, settings.Options, {dir_.File("window.bmp")});

    const std::vector<std::uint8_t> single = JoinedIdat(dir_.File("one.png"));
    ASSERT_FALSE(single.empty());
    EXPECT_EQ(JoinedIdat(dir_.File("spread.png")), single);
    EXPECT_EQ(JoinedIdat(dir_.File("window.png")), single);
}

// The fast engines do spread one file over the spare processors: its stream is
// cut into segments, and still decodes to the same picture.
TEST_F(ConversionPool, FastEngineSpreadsOneFileOverTheSpareProcessors) {
    Bitmap("one.bmp", 1000, 700);
    Bitmap("spread.bmp", 1000, 700);
    TConversionPool::TSettings settings;
    settings.Options.CompressLevel = 1;
    EventLog events;
    for (const auto& [name, processors] : {std::pair{"one", 1u}, std::pair{"spread", 4u}}) {
        settings.Processors = processors;
        TConversionPool pool(settings, events);
        RunAll(pool, {File(0, name)});
    }
    EXPECT_NE(JoinedIdat(dir_.File("spread.png")), JoinedIdat(dir_.File("one.png")));
    EXPECT_EQ(test::DecodePngFile(dir_.File("spread.png")).rgba,
              test::DecodePngFile(dir_.File("one.png")).rgba);
}

}  // namespace
}  // namespace kelvo
