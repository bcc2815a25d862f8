// -u on Windows: last-write times read to NTFS's 100-nanosecond ticks through
// names outside the code page, and which PNGs count as up to date.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cli/last_write_time.h"
#include "cli/up_to_date.h"
#include "platform/file_date.h"
#include "platform/wide_text.h"
#include "tests/cli/windows/wide_named_file.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

// 2020-05-05 10:00:01.2345678 UTC in FILETIME ticks from 1601.
constexpr std::uint64_t kTicks = 132'331'464'012'345'678;
// The ticks converted to Unix-epoch nanoseconds: (132331464012345678 − 116444736000000000) × 100,
// the offset being the 11644473600 seconds between the two epochs.
constexpr std::int64_t kNanoseconds = 1'588'672'801'234'567'800;

// FILE_WRITE_ATTRIBUTES is enough to change times, and FILE_FLAG_BACKUP_SEMANTICS lets folders be
// opened too. The null pointers leave creation and access times unchanged.
bool SetLastWrite(const std::string& path, std::uint64_t ticks) {
    const HANDLE file = ::CreateFileW(SystemPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // A FILETIME holds the 64-bit tick count as low and high 32-bit halves.
    FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const bool set = ::SetFileTime(file, nullptr, nullptr, &time);
    return ::CloseHandle(file) && set;
}

TEST(WindowsLastWriteTime, ReadsTheFullResolution) {
    test::TempDir scratch;
    const std::string file = scratch.File("写真 \xF0\x9F\x98\x80.bmp");
    ASSERT_TRUE(test::WriteWideNamedFile(file, "x"));
    ASSERT_TRUE(SetLastWrite(file, kTicks));
    const auto time = LastWriteTime(file);
    ASSERT_TRUE(time);
    EXPECT_EQ(time->Nanoseconds, kNanoseconds);
    EXPECT_TRUE(time->Regular);
}

TEST(WindowsLastWriteTime, TellsFoldersAndMissingFiles) {
    test::TempDir scratch;
    // An empty name gives the scratch folder itself, which has a time but is not a regular file.
    const auto folder = LastWriteTime(scratch.File(""));
    ASSERT_TRUE(folder);
    EXPECT_FALSE(folder->Regular);
    EXPECT_FALSE(LastWriteTime(scratch.File("ない.bmp")));
}

struct UpToDateCase {
    std::string name;
    // An offset added to the bitmap's ticks when setting the PNG's time.
    std::int64_t pngAfterBitmap;  // in ticks; or kTakenOver
    bool upToDate;
};
// A sentinel that can never be a real offset; it selects copying the bitmap's stamp instead of
// setting ticks.
constexpr std::int64_t kTakenOver = INT64_MIN;
// 10,000,000 ticks of 100 ns make one second.
constexpr std::int64_t kSecond = 10'000'000;

std::ostream& operator<<(std::ostream& out, const UpToDateCase& c) {
    return out << c.name;
}

class WindowsUpToDate : public testing::TestWithParam<UpToDateCase> {};

TEST_P(WindowsUpToDate, ComparesThePngWithItsBitmap) {
    const UpToDateCase& c = GetParam();
    test::TempDir scratch;
    const std::string bitmap = scratch.File("一 つ.bmp");
    const std::string png = scratch.File("一 つ.png");
    ASSERT_TRUE(test::WriteWideNamedFile(bitmap, "b"));
    ASSERT_TRUE(test::WriteWideNamedFile(png, "p"));
    ASSERT_TRUE(SetLastWrite(bitmap, kTicks));
    if (c.pngAfterBitmap == kTakenOver) {
        // FileSetDate returning 0 means the bitmap's age was stamped on the PNG.
        ASSERT_EQ(FileSetDate(png, FileAge(bitmap)), 0);
    } else {
        ASSERT_TRUE(SetLastWrite(png, kTicks + c.pngAfterBitmap));
    }
    EXPECT_EQ(PngUpToDate(bitmap, png), c.upToDate);
}

INSTANTIATE_TEST_SUITE_P(
    Times, WindowsUpToDate,
    // Written in the same tick: which came first cannot be told, so it converts again.
    testing::Values(UpToDateCase{"newer", kSecond, true}, UpToDateCase{"same", 0, false},
                    UpToDateCase{"one_tick_older", -1, false},
                    UpToDateCase{"an_hour_older", -3600 * kSecond, false},
                    // The bitmap's stamp, two-second and local, as the conversion sets it.
                    UpToDateCase{"stamp_taken_over", kTakenOver, true}),
    [](const auto& param) { return param.param.name; });

TEST(WindowsUpToDate, MissingPngIsNotUpToDate) {
    test::TempDir scratch;
    const std::string bitmap = scratch.File("a.bmp");
    ASSERT_TRUE(test::WriteWideNamedFile(bitmap, "b"));
    EXPECT_FALSE(PngUpToDate(bitmap, scratch.File("a.png")));
}

}  // namespace
}  // namespace kelvo
