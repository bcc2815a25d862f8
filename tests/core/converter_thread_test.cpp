// The conversion worker on real files: pixels and alpha checked with libpng,
// the encoder options read back from the file's bytes with zlib, failures kept
// as the worker's exception, output written whole or not at all, time stamps.
#include "core/converter_thread.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <csignal>

#include <sys/resource.h>
#endif

#include "platform/file_date.h"
#include "platform/utf8_path.h"
#include "tests/support/bmp_files.h"
#include "tests/support/png_oracle.h"
#include "tests/support/temp_dir.h"
#ifndef _WIN32
#include "tests/support/unprivileged.h"
#endif

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using test::ReadWholeFile;

struct Options {
    std::uint8_t filter = 0;
    std::int32_t level = 9;
    std::uint8_t interlace = 0;
    bool adjustTimeStamp = true;
};

// Runs one worker to its end; returns the message of what it raised, or "".
std::string Convert(const std::string& source, const std::string& dest, const Options& o = {}) {
    // WaitFor blocks until the worker has finished, and a finished worker is expected to report
    // Terminated, whether it succeeded or failed.
    TConverterThread worker(source, dest, o.filter, o.level, o.interlace, o.adjustTimeStamp);
    worker.WaitFor();
    EXPECT_TRUE(worker.Terminated());
    // A null FatalException means the conversion succeeded, so callers test for success by
    // comparing the result with the empty string.
    if (!worker.FatalException()) return "";
    try {
        // Rethrowing is how the stored exception_ptr gets back its std::exception, whose what()
        // text is the message the tests compare.
        std::rethrow_exception(worker.FatalException());
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Decodes the PNG to RGBA with the oracle and compares every pixel. When alpha is false the
// picture's own alpha is ignored and each decoded pixel must be fully opaque (255). ASSERT stops
// at the first mismatch and reports its x,y.
void ExpectSamePixels(const test::TestPicture& picture, const std::string& png, bool alpha) {
    const test::RgbaImage decoded = test::DecodePngFile(png);
    ASSERT_EQ(decoded.width, picture.width);
    ASSERT_EQ(decoded.height, picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const test::Rgba want = picture.At(x, y);
            const std::uint8_t* got = decoded.Pixel(x, y);
            ASSERT_EQ(got[0], want.r) << x << ',' << y;
            ASSERT_EQ(got[1], want.g) << x << ',' << y;
            ASSERT_EQ(got[2], want.b) << x << ',' << y;
            ASSERT_EQ(got[3], alpha ? want.a : 255) << x << ',' << y;
        }
    }
}

// Splits the whole file into its chunks in file order, so front() is the first chunk, which must
// be IHDR.
std::vector<test::PngChunk> Chunks(const std::string& png) {
    return test::ReadPngChunks(ReadWholeFile(png));
}

// Joins the data of every IDAT chunk in order, because a single zlib stream may be split across
// several IDAT chunks and can only be inflated once it is joined.
std::vector<std::uint8_t> JoinedIdat(const std::string& png) {
    std::vector<std::uint8_t> data;
    for (const test::PngChunk& chunk : Chunks(png)) {
        if (chunk.type == "IDAT") data.insert(data.end(), chunk.data.begin(), chunk.data.end());
    }
    return data;
}

std::time_t MtimeOf(const std::string& path) {
    // The file clock is converted to the system clock, then floored to its resolution before
    // to_time_t, so the result is whole seconds comparable with a time_t from SetMtime.
    const auto written = std::chrono::file_clock::to_sys(fs::last_write_time(PathFromUtf8(path)));
    return std::chrono::system_clock::to_time_t(
        std::chrono::floor<std::chrono::system_clock::duration>(written));
}

// Sets the file's modification time to 15 June of the given year, 10:20 and the given second, in
// local time (tm_mon is zero-based, so 5 is June), and returns the time_t it set.
std::time_t SetMtime(const std::string& path, int year, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 10;
    local.tm_min = 20;
    local.tm_sec = second;
    // A tm_isdst of -1 lets mktime decide whether daylight saving applies on that date, so the
    // hour is not shifted by an hour.
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    fs::last_write_time(PathFromUtf8(path), std::chrono::file_clock::from_sys(
                                                std::chrono::system_clock::from_time_t(when)));
    return when;
}

std::size_t EntriesIn(const fs::path& dir) {
    // Counts only the direct entries of the folder, without recursion; the tests use it to show
    // that no extra file is left beside the source and the PNG.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

TEST(ConverterThread, ReplacesAnExistingPngWithThePicture) {
    test::TempDir dir;
    // A width of 37 gives BMP rows of 111 bytes padded to 112, so the reader must skip the row
    // padding.
    const auto picture = test::MakeTestPicture(37, 23, 1, false);
    test::WriteBmpFile(dir.File("写真 1.bmp"), picture, false);
    // A file already holding the PNG's name must be replaced by the new picture.
    std::ofstream(PathFromUtf8(dir.File("写真 1.png"))) << "an older file";

    EXPECT_EQ(Convert(dir.File("写真 1.bmp"), dir.File("写真 1.png")), "");
    ExpectSamePixels(picture, dir.File("写真 1.png"), false);
#ifndef _WIN32
    std::string report;
    EXPECT_TRUE(test::PngcheckAccepts(dir.File("写真 1.png"), &report)) << report;
#endif
    // Two entries means only the BMP and the PNG remain.
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);  // no temporary file left behind
}

TEST(ConverterThread, EncoderOptionsReachTheFile) {
    struct Case {
        Options options;
        int flevel;     // the zlib header's level bits
        int rowFilter;  // every row's filter byte; -1: adaptive, any of 0..4
    };
    // Filter 0 expects adaptive filtering, and filters 1..5 expect every row to carry filter byte
    // 0..4. Levels 9, 1 and -1 (zlib's default) expect FLEVEL 3, 0 and 2.
    const Case cases[] = {
        {{0, 9, 0}, 3, -1}, {{1, 1, 0}, 0, 0},  {{2, -1, 0}, 2, 1}, {{3, 9, 0}, 3, 2},
        {{4, 1, 0}, 0, 3},  {{5, -1, 0}, 2, 4}, {{1, 9, 1}, 3, 0},  {{5, 1, 1}, 0, 4},
    };
    test::TempDir dir;
    const auto picture = test::MakeTestPicture(29, 17, 2, false);
    test::WriteBmpFile(dir.File("a.bmp"), picture, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "filter " << int(c.options.filter) << " level " << c.options.level
                     << " interlace " << int(c.options.interlace));
        ASSERT_EQ(Convert(dir.File("a.bmp"), dir.File("a.png"), c.options), "");
        ExpectSamePixels(picture, dir.File("a.png"), false);

        const auto chunks = Chunks(dir.File("a.png"));
        ASSERT_EQ(chunks.front().type, "IHDR");
        // In IHDR's data, byte 9 is the colour type and byte 12 is the interlace method.
        EXPECT_EQ(chunks.front().data[9], 2);  // true colour
        EXPECT_EQ(chunks.front().data[12], c.options.interlace);

        const auto idat = JoinedIdat(dir.File("a.png"));
        ASSERT_GE(idat.size(), 2u);
        // The second byte of the zlib stream is FLG, whose top two bits hold FLEVEL.
        EXPECT_EQ(idat[1] >> 6, c.flevel);

        // Rows of the first Adam7 pass are 4 pixels wide (1 + 12 bytes), and
        // there are 3 of them; without interlacing every row is 1 + 87 bytes.
        const std::size_t rowBytes = c.options.interlace ? 1 + 4 * 3 : 1 + 29 * 3;
        const int rows = c.options.interlace ? 3 : 17;
        // 64 KiB is ample: without interlacing the image is 17 × 88 = 1496 bytes. If the buffer
        // were too small, uncompress would return Z_BUF_ERROR and fail the assert.
        std::vector<std::uint8_t> raw(64 * 1024);
        uLongf rawSize = raw.size();
        ASSERT_EQ(uncompress(raw.data(), &rawSize, idat.data(), idat.size()), Z_OK);
        for (int row = 0; row < rows; ++row) {
            // Each row begins with its filter byte, so row n's filter byte is at n × rowBytes.
            // With interlacing, only the rows of the first pass are checked, and that pass starts
            // at offset 0.
            const std::uint8_t filter = raw[row * rowBytes];
            if (c.rowFilter < 0) {
                EXPECT_LE(filter, 4) << "row " << row;
            } else {
                EXPECT_EQ(filter, c.rowFilter) << "row " << row;
            }
        }
    }
}

TEST(ConverterThread, AlphaChannelIsKept) {
    test::TempDir dir;
    const auto picture = test::MakeTestPicture(19, 11, 3, true);
    test::WriteBmpFile(dir.File("alpha.bmp"), picture, true);
    ASSERT_EQ(Convert(dir.File("alpha.bmp"), dir.File("alpha.png")), "");
    // Colour type 6 shows the alpha channel was carried into the PNG, not just dropped to RGB.
    EXPECT_EQ(Chunks(dir.File("alpha.png")).front().data[9], 6);  // true colour with alpha
    ExpectSamePixels(picture, dir.File("alpha.png"), true);
}

TEST(ConverterThread, FailuresLeaveNoPngAndAreKept) {
    test::TempDir dir;
    test::WriteBytes(dir.File("empty.bmp"), {});
    test::WriteBytes(dir.File("text.bmp"), {'h', 'e', 'l', 'l', 'o', '\n'});
    // A header of a picture zero pixels wide.
    auto zeroWide = test::MakeTestPicture(1, 1, 4, false);
    test::WriteBmpFile(dir.File("zero.bmp"), zeroWide, false);
    {
        std::fstream f(dir.File("zero.bmp"), std::ios::in | std::ios::out | std::ios::binary);
        // Offset 18 is the width field: it follows the 14-byte file header and the 4-byte size of
        // the info header.
        f.seekp(18);
        f.write("\0\0\0\0", 4);
    }
    // A folder with an upper-case .BMP name cannot be opened as a file, and it gets the same
    // message as a missing file.
    fs::create_directory(dir.File("folder.BMP"));

    struct Case {
        std::string name;
        std::string message;
    };
    const Case cases[] = {
        {"missing.bmp", "ファイル " + dir.File("missing.bmp") + " は開けません"},
        {"folder.BMP", "ファイル " + dir.File("folder.BMP") + " は開けません"},
        {"empty.bmp", "ビットマップイメージが不正です"},
        {"text.bmp", "ビットマップイメージが不正です"},
        {"zero.bmp", "ビットマップイメージが不正です"},
    };
    for (const Case& c : cases) {
        // For example, missing.bmp gives missing.png in the same folder.
        const std::string png = fs::path(dir.File(c.name)).replace_extension(".png").string();
        EXPECT_EQ(Convert(dir.File(c.name), png), c.message) << c.name;
        // A failed conversion must not leave a PNG behind, not even an empty or partial one.
        EXPECT_FALSE(fs::exists(png)) << c.name;
    }
    // The next file still converts.
    const auto picture = test::MakeTestPicture(5, 5, 5, false);
    test::WriteBmpFile(dir.File("good.bmp"), picture, false);
    EXPECT_EQ(Convert(dir.File("good.bmp"), dir.File("good.png")), "");
    ExpectSamePixels(picture, dir.File("good.png"), false);
}

TEST(ConverterThread, ReadOnlyDestinationIsLeftUntouched) {
    test::TempDir dir;
    test::WriteBmpFile(dir.File("a.bmp"), test::MakeTestPicture(8, 8, 6, false), false);
    std::ofstream(dir.File("a.png")) << "old";
    // With owner_read | group_read the owner has no write right, so the PNG cannot be replaced.
    fs::permissions(dir.File("a.png"), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(Convert(dir.File("a.bmp"), dir.File("a.png")),
              "ファイル " + dir.File("a.png") + " を作成できません");
    EXPECT_EQ(ReadWholeFile(dir.File("a.png")), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);
}

// A file size limit and dropping the superuser's rights are POSIX's.
#ifndef _WIN32
// Holds the process's file size limit for the scope, so that writes past it fail.
class FileSizeLimit {
public:
    // Saves the current limit so the destructor can restore it. Ignoring SIGXFSZ makes a write
    // past the limit fail with an error instead of ending the test process.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit first and then the previous handler, so SIGXFSZ is still ignored while
    // the limit is in force.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST(ConverterThread, WriteFailureKeepsTheOldPngWhole) {
    test::TempDir dir;
    test::WriteBmpFile(dir.File("big.bmp"), test::MakeTestPicture(300, 300, 7, false), false);
    // The old file is written before the limit is set, so its 20000 bytes are not affected by the
    // 4096-byte cap.
    const std::vector<std::uint8_t> old(20000, 0xAB);
    test::WriteBytes(dir.File("big.png"), old);
    std::string message;
    {
        // The limit covers only the conversion and is lifted before the checks read files back.
        FileSizeLimit limit(4096);
        message = Convert(dir.File("big.bmp"), dir.File("big.png"));
    }
    EXPECT_EQ(message, "ストリームへの書き込みエラー");
    // The old PNG must remain whole after the failed write, and no partial output may be left
    // beside it.
    EXPECT_EQ(ReadWholeFile(dir.File("big.png")), old);
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);
}
#endif

TEST(ConverterThread, TimeStampIsCopiedWhenAskedAndExpressible) {
    struct Case {
        int year;
        int second;
        bool adjust;
        bool copied;  // else the PNG keeps the time it was written
    };
    const Case cases[] = {
        {2004, 13, true, true},  // odd second: one earlier
        {2004, 14, true, true},
        {2004, 13, false, false},
        {1975, 14, true, false},  // before 1980 cannot be carried
    };
    test::TempDir dir;
    test::WriteBmpFile(dir.File("t.bmp"), test::MakeTestPicture(4, 4, 8, false), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << " :" << c.second << " adjust " << c.adjust);
        // The source time is set anew for each case, and the returned value is what a copied stamp
        // is compared with.
        const std::time_t sourceTime = SetMtime(dir.File("t.bmp"), c.year, c.second);
        // Taken before the conversion, so a PNG that keeps its own write time must be at least
        // this recent.
        const std::time_t before = std::time(nullptr);
        Options options;
        options.adjustTimeStamp = c.adjust;
        ASSERT_EQ(Convert(dir.File("t.bmp"), dir.File("t.png"), options), "");
        if (c.copied) {
            // An even second is copied exactly, and an odd one arrives a second earlier: 13 gives
            // 12, while 14 stays 14.
            EXPECT_EQ(MtimeOf(dir.File("t.png")), sourceTime - (c.second % 2));
        } else {
            EXPECT_GE(MtimeOf(dir.File("t.png")), before);
        }
    }
}

// The PNG's name is the longest part of any file the conversion makes.
TEST(ConverterThread, LongestNamesConvert) {
    std::string kanji;
    // Each of these kanji is 3 bytes in UTF-8, so 81 of them make 243 bytes, and the PNG name is
    // 247 bytes with ".png".
    for (int i = 0; i < 81; ++i) kanji += "写";
    test::TempDir dir;
    const auto picture = test::MakeTestPicture(6, 5, 11, false);
    for (const std::string& stem : {kanji, std::string(241, 'a'), std::string(247, 'b')}) {
        // Traces the byte length of the PNG's name: 247, 245 and 251.
        SCOPED_TRACE(stem.size() + 4);
        test::WriteBmpFile(dir.File(stem + ".bmp"), picture, false);
        ASSERT_EQ(Convert(dir.File(stem + ".bmp"), dir.File(stem + ".png")), "");
        ExpectSamePixels(picture, dir.File(stem + ".png"), false);
    }
    // Six entries: three BMPs and three PNGs, with no leftovers.
    EXPECT_EQ(EntriesIn(dir.Path()), 6u);
}

#ifndef _WIN32
// A PNG the user may write in a folder they may not: the old one is rewritten
// with the new picture, and no other file appears there.
TEST(ConverterThread, WritablePngInALockedFolderIsRewritten) {
    test::TempDir dir;
    const fs::path folder = dir.Path() / "locked";
    // Others get read and search rights on the parent, so the unprivileged run can reach the
    // locked folder.
    fs::permissions(dir.Path(),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory(folder);
    const auto picture = test::MakeTestPicture(33, 21, 12, true);
    const std::string bmp = (folder / "写真.bmp").string();
    const std::string png = (folder / "写真.png").string();
    test::WriteBmpFile(bmp, picture, true);
    test::WriteBytes(png, std::vector<std::uint8_t>(100000, 0xCD));
    // The PNG itself is writable by anyone, so the unprivileged run may rewrite it in place.
    fs::permissions(png, fs::perms::all);
    // The folder loses every write right, so no new file can be created in it and the PNG must be
    // rewritten where it is.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    Options options;
    options.adjustTimeStamp = false;
    EXPECT_EQ(test::RunUnprivileged([&] { return Convert(bmp, png, options); }), "");
    // Gives the owner full rights to the folder again once the unprivileged run is over.
    fs::permissions(folder, fs::perms::owner_all);
    ExpectSamePixels(picture, png, true);
    std::string report;
    EXPECT_TRUE(test::PngcheckAccepts(png, &report)) << report;
    // Two entries: the BMP and the rewritten PNG, and no temporary file.
    EXPECT_EQ(EntriesIn(folder), 2u);
}
#endif

TEST(ConverterThread, TwoConversionsAtOnce) {
    test::TempDir dir;
    const auto first = test::MakeTestPicture(160, 120, 9, false);
    const auto second = test::MakeTestPicture(120, 160, 10, true);
    test::WriteBmpFile(dir.File("1.bmp"), first, false);
    test::WriteBmpFile(dir.File("2.bmp"), second, true);
    {
        // Both workers are constructed before either is waited on, with different sizes, alpha and
        // interlacing, so each output shows whether the other disturbed it.
        TConverterThread a(dir.File("1.bmp"), dir.File("1.png"), 0, 9, 1, true);
        TConverterThread b(dir.File("2.bmp"), dir.File("2.png"), 0, 9, 0, true);
        a.WaitFor();
        b.WaitFor();
        EXPECT_EQ(a.FatalException(), nullptr);
        EXPECT_EQ(b.FatalException(), nullptr);
    }
    // The workers' scope has ended, so both are destroyed before their files are read.
    ExpectSamePixels(first, dir.File("1.png"), false);
    ExpectSamePixels(second, dir.File("2.png"), true);
}

}  // namespace
}  // namespace kelvo
