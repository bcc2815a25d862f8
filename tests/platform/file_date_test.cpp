// Packed local date-and-time stamps of files: packing limits, reading a file's
// stamp and setting only its last-write time.
#include "platform/file_date.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

std::tm Local(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return t;
}

// Times set and read through POSIX calls; the Windows file tests do the same
// with SetFileTime and GetFileTime.
#ifndef _WIN32
// Sets both times of `path` to the given local time (seconds since the epoch).
std::time_t SetTimes(const std::string& path, std::tm local, std::time_t atime = 0) {
    const std::time_t when = std::mktime(&local);
    const timespec times[2] = {{atime ? atime : when, 0}, {when, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    return when;
}

struct stat Stat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st;
}
#endif

TEST(FileDate, PackingKeepsEvenSecondsAndTheYearsItCanHold) {
    struct Case {
        std::tm local;
        std::int32_t packed;
    };
    const Case cases[] = {
        {Local(1980, 1, 1, 0, 0, 0), 0x00210000},
        {Local(1980, 1, 1, 0, 0, 1), 0x00210000},  // odd second truncated
        {Local(2001, 2, 3, 4, 5, 7),
         static_cast<std::int32_t>(((21u << 9 | 2u << 5 | 3u) << 16) | (4u << 11 | 5u << 5 | 3u))},
        {Local(2107, 12, 31, 23, 59, 59), static_cast<std::int32_t>(0xFF9FBF7Du)},
        {Local(1979, 12, 31, 23, 59, 58), -1},
        {Local(2108, 1, 1, 0, 0, 0), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackFileDate(c.local), c.packed) << c.local.tm_year + 1900;
        std::tm back{};
        if (c.packed != -1) {
            ASSERT_TRUE(UnpackFileDate(c.packed, back));
            EXPECT_EQ(back.tm_sec, c.local.tm_sec / 2 * 2);
            EXPECT_EQ(back.tm_mday, c.local.tm_mday);
        }
    }
    std::tm ignored{};
    EXPECT_FALSE(UnpackFileDate(-1, ignored));
    EXPECT_FALSE(UnpackFileDate(0, ignored));  // month 0
}

#ifndef _WIN32
TEST(FileDate, FileAgeOfFilesFoldersAndOldFiles) {
    test::TempDir dir;
    const std::string file = dir.File("a b.bmp");
    std::ofstream(file) << "x";
    SetTimes(file, Local(2001, 2, 3, 4, 5, 7));
    EXPECT_EQ(FileAge(file), PackFileDate(Local(2001, 2, 3, 4, 5, 6)));

    SetTimes(file, Local(1975, 6, 1, 12, 0, 0));
    EXPECT_EQ(FileAge(file), -1);
    EXPECT_EQ(FileAge(dir.Path().string()), -1);
    EXPECT_EQ(FileAge(dir.File("missing.bmp")), -1);
}

TEST(FileDate, SetDateChangesOnlyTheLastWriteTime) {
    test::TempDir dir;
    const std::string file = dir.File("日本.png");
    std::ofstream(file) << "x";
    const std::time_t atime = SetTimes(file, Local(2010, 1, 1, 0, 0, 0));

    ASSERT_EQ(FileSetDate(file, PackFileDate(Local(2003, 4, 5, 6, 7, 9))), 0);
    std::tm expected = Local(2003, 4, 5, 6, 7, 8);
    EXPECT_EQ(Stat(file).st_mtim.tv_sec, std::mktime(&expected));
    EXPECT_EQ(Stat(file).st_atim.tv_sec, atime);

    // An invalid stamp and a missing file change nothing.
    EXPECT_EQ(FileSetDate(file, -1), EINVAL);
    EXPECT_EQ(Stat(file).st_mtim.tv_sec, std::mktime(&expected));
    EXPECT_EQ(FileSetDate(dir.File("missing.png"), PackFileDate(expected)), ENOENT);
}

#endif

}  // namespace
}  // namespace kelvo
