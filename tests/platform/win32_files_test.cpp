// The Windows file layer: share modes that really exclude, names outside any
// code page through every file service, the last-write time set alone, what
// is no disk file refused, and a failed commit that leaves everything as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file_date.h"
#include "platform/file_stream.h"
#include "platform/ini_file.h"
#include "platform/replacing_file.h"
#include "platform/system_error_text.h"
#include "platform/utf8_path.h"
#include "tests/support/expect_message.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// Set-up and checks use std::ofstream and std::ifstream on PathFromUtf8 paths, not TFileStream, so
// they do not depend on the share modes under test.
void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(PathFromUtf8(path), std::ios::binary) << content;
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names are converted back to UTF-8 so they can be compared with the names the test gave.
std::vector<std::string> NamesIn(const test::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.push_back(Utf8FromPath(entry.path().filename()));
    return names;
}

// first is opened and held. second is tried while first is still open, and secondAllowed says
// whether that must succeed.
struct ShareCase {
    const char* what;
    unsigned first;
    unsigned second;
    bool secondAllowed;
};

TEST(Win32FileStream, ShareModesExcludeWhatTheyDeny) {
    const ShareCase cases[] = {
        {"readers denying writes share", fmOpenRead | fmShareDenyWrite,
         fmOpenRead | fmShareDenyWrite, true},
        {"a writer is kept from a file whose reader denies writing", fmOpenRead | fmShareDenyWrite,
         fmOpenWrite | fmShareDenyNone, false},
        {"an exclusive reader keeps every other reader away", fmOpenRead | fmShareExclusive,
         fmOpenRead | fmShareDenyNone, false},
        {"denying reads keeps readers away", fmOpenWrite | fmShareDenyRead,
         fmOpenRead | fmShareDenyNone, false},
        {"denying reads lets a writer in", fmOpenRead | fmShareDenyRead,
         fmOpenWrite | fmShareDenyNone, true},
        {"denying nothing lets a writer in", fmOpenRead | fmShareDenyNone,
         fmOpenReadWrite | fmShareDenyNone, true},
        {"a file being created is nobody else's", fmCreate, fmOpenRead | fmShareDenyNone, false},
        {"a read file is not created over", fmOpenRead | fmShareDenyWrite, fmCreate, false},
    };
    for (const ShareCase& c : cases) {
        // A new folder for each case, so a failing case cannot leave a file or handle behind for
        // the next.
        test::TempDir dir;
        const std::string path = dir.File("共有 a.bmp");
        WriteFile(path, "content");
        // fmCreate fails with the create message, and any other mode with the open message.
        const bool create = c.second == fmCreate;
        const std::string denied =
            "ファイル " + path + (create ? " を作成できません" : " は開けません");
        {
            // first closes at the end of this block, before the content check below.
            TFileStream first(path, c.first);
            try {
                // When allowed, second closes at the end of the try, while first still holds the
                // file.
                TFileStream second(path, c.second);
                EXPECT_TRUE(c.secondAllowed) << c.what;
            } catch (const EStreamError& e) {
                EXPECT_FALSE(c.secondAllowed) << c.what;
                EXPECT_EQ(e.Message(), denied) << c.what;
                // The refusal must come from sharing, not from access rights or a missing file.
                EXPECT_EQ(e.SystemError(), ERROR_SHARING_VIOLATION) << c.what;
                EXPECT_EQ(SystemErrorText(e.SystemError()), "ほかのプログラムが使用中です");
            }
        }
        // A first stream opened with fmCreate has made the file anew, so only the other cases
        // expect the old content.
        if (c.first != fmCreate) {
            EXPECT_EQ(ReadFile(path), "content") << c.what;
        }
    }
}

TEST(Win32FileStream, WhatIsNoDiskFileIsRefusedAtOnce) {
    test::TempDir dir;
    const std::string folder = dir.File("フォルダ.bmp");
    fs::create_directory(PathFromUtf8(folder));
    struct Case {
        std::string path;
        int error;
    };
    // A folder named like a bitmap and the NUL device. Each carries the error code its create
    // refusal must report.
    const Case cases[] = {{folder, kErrorIsFolder}, {"NUL", kNotRegularFile}};
    for (const Case& c : cases) {
        EXPECT_THROW_MSG_EQ(TFileStream(c.path, fmOpenRead | fmShareDenyWrite), EFOpenError,
                            "ファイル " + c.path + " は開けません");
        // try rather than EXPECT_THROW, so the system error can be checked too. If the stream
        // opens, the temporary is destroyed at once.
        try {
            TFileStream(c.path, fmCreate);
            ADD_FAILURE() << c.path << " was created over";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message(), "ファイル " + c.path + " を作成できません");
            EXPECT_EQ(e.SystemError(), c.error) << c.path;
        }
    }
}

// Names in no single code page: each reaches the disk as given and comes back.
TEST(Win32FileNames, EveryFileServiceKeepsNamesOutsideTheCodePage) {
    // The last name mixes scripts with an escaped four-byte UTF-8 sequence, which becomes a
    // surrogate pair in UTF-16.
    const char* const names[] = {"a b.png", "日本語の名前.png", "한국어 이름.png",
                                 "写真 한글 \xF0\x9F\x98\x80.png"};
    for (const char* name : names) {
        // Each name gets its own folder, so NamesIn can check the exact entries.
        test::TempDir dir;
        const std::string path = dir.File(name);
        {
            TFileStream out(path, fmCreate);
            out.WriteBuffer("first", 5);
        }
        EXPECT_EQ(NamesIn(dir), std::vector<std::string>{name});
        // tm_year counts from 1900 and tm_mon from 0. The even second fits the stamp exactly, so
        // FileAge must give back the same stamp.
        std::tm local{};
        local.tm_year = 2025 - 1900;
        local.tm_mon = 0;
        local.tm_mday = 11;
        local.tm_hour = 13;
        local.tm_min = 33;
        local.tm_sec = 58;
        const std::int32_t stamp = PackFileDate(local);
        EXPECT_EQ(FileSetDate(path, stamp), 0) << name;
        EXPECT_EQ(FileAge(path), stamp) << name;
        {
            // The name must also survive being written through the replacing file and committed.
            TReplacingFile file(path);
            file.Stream().WriteBuffer("second", 6);
            file.Commit();
        }
        EXPECT_EQ(ReadFile(path), "second") << name;
        const std::string ini = dir.File(std::string(name) + ".ini");
        // Written and read by two separate TIniFile objects, with the name as part of the file
        // name and as the value.
        TIniFile(ini).WriteString("option", "Name", name);
        EXPECT_EQ(TIniFile(ini).ReadString("option", "Name", ""), name);
        EXPECT_EQ(NamesIn(dir).size(), 2u) << name;  // nothing else left behind
    }
}

// FILETIME holds a count of 100-nanosecond intervals in two 32-bit halves. Joined, high 1 and low
// 5 give 4294967301, so the times compare exactly.
std::uint64_t Ticks(const FILETIME& time) {
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

struct FileTimes {
    FILETIME created{}, accessed{}, written{};
};

FileTimes TimesOf(const std::string& path) {
    FileTimes times;
    // FILE_READ_ATTRIBUTES is enough for GetFileTime. EXPECT, not ASSERT, because an ASSERT cannot
    // sit in a function that returns a value.
    const HANDLE file =
        ::CreateFileW(PathFromUtf8(path).c_str(), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(::GetFileTime(file, &times.created, &times.accessed, &times.written));
    ::CloseHandle(file);
    return times;
}

TEST(Win32FileDate, SetDateChangesTheLastWriteTimeAlone) {
    test::TempDir dir;
    const std::string path = dir.File("時刻.png");
    WriteFile(path, "x");
    {
        // Known creation and access times, far from the stamp set below.
        const HANDLE file = ::CreateFileW(PathFromUtf8(path).c_str(), FILE_WRITE_ATTRIBUTES, 0,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // Fields in order: year, month, day of week (ignored by the conversion), day, hour,
        // minute, second, milliseconds.
        SYSTEMTIME known{2012, 6, 0, 15, 10, 20, 30, 0};
        FILETIME time{};
        ::SystemTimeToFileTime(&known, &time);
        EXPECT_TRUE(::SetFileTime(file, &time, &time, &time));
        ::CloseHandle(file);
    }
    const FileTimes before = TimesOf(path);
    // Wine on a Linux file system keeps no creation time of its own: it shows
    // the earliest of the others.
    const bool keepsCreation =
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;

    std::tm local{};
    local.tm_year = 2003 - 1900;
    local.tm_mon = 3;
    local.tm_mday = 5;
    local.tm_hour = 6;
    local.tm_min = 7;
    local.tm_sec = 9;  // odd: the stamp holds 8
    const std::int32_t stamp = PackFileDate(local);
    ASSERT_EQ(FileSetDate(path, stamp), 0);
    const FileTimes after = TimesOf(path);
    // Creation time can be required unchanged only where it is kept; access time is required
    // unchanged everywhere.
    if (keepsCreation) {
        EXPECT_EQ(Ticks(after.created), Ticks(before.created));
    }
    EXPECT_EQ(Ticks(after.accessed), Ticks(before.accessed));
    // The stamp's high word is the DOS date and its low word the DOS time. Read as local time and
    // turned into UTC, they must give the new last-write time.
    FILETIME localTime{}, expected{};
    ASSERT_TRUE(::DosDateTimeToFileTime(static_cast<WORD>(stamp >> 16), static_cast<WORD>(stamp),
                                        &localTime));
    ASSERT_TRUE(::LocalFileTimeToFileTime(&localTime, &expected));
    EXPECT_EQ(Ticks(after.written), Ticks(expected));
    EXPECT_EQ(FileAge(path), stamp);

    // An invalid stamp and a missing file change nothing.
    EXPECT_EQ(FileSetDate(path, -1), ERROR_INVALID_PARAMETER);
    // The refused stamp leaves the last-write time as set above.
    EXPECT_EQ(Ticks(TimesOf(path).written), Ticks(expected));
    EXPECT_EQ(FileSetDate(dir.File("missing.png"), stamp), ERROR_FILE_NOT_FOUND);
    // A folder has no file date, so FileAge gives -1.
    EXPECT_EQ(FileAge(dir.Path().string()), -1);
}

TEST(Win32ReplacingFile, FailedCommitLeavesTheOldFileAndNoTemporary) {
    test::TempDir dir;
    const std::string target = dir.File("使用中.png");
    WriteFile(target, "old");
    {
        TReplacingFile file(target);
        file.Stream().WriteBuffer("new", 3);
        // Another program holds the file without letting it be replaced.
        const TFileStream holder(target, fmOpenRead | fmShareDenyWrite);
        EXPECT_THROW_MSG_EQ(file.Commit(), EFCreateError,
                            "ファイル " + target + " を作成できません");
    }
    EXPECT_EQ(ReadFile(target), "old");
    // None of ours is left (Wine's ReplaceFileW leaves one of its own, which
    // Windows does not).
    for (const std::string& name : NamesIn(dir)) EXPECT_FALSE(name.starts_with(".kelvo-")) << name;
}

TEST(Win32ReplacingFile, ReadOnlyAttributeRefusesTheTarget) {
    test::TempDir dir;
    const std::string target = dir.File("読み取り専用.png");
    WriteFile(target, "keep");
    // The read-only attribute must be refused when TReplacingFile is built, before anything is
    // written.
    ASSERT_TRUE(::SetFileAttributesW(PathFromUtf8(target).c_str(), FILE_ATTRIBUTE_READONLY));
    try {
        TReplacingFile file(target);
        ADD_FAILURE() << "a read-only file was taken";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "ファイル " + target + " を作成できません");
        EXPECT_EQ(SystemErrorText(e.SystemError()), "アクセスが拒否されました");
    }
    ::SetFileAttributesW(PathFromUtf8(target).c_str(), FILE_ATTRIBUTE_NORMAL);
    // The attribute has been cleared so that the folder can be removed. The target is unchanged,
    // and no other entry was made.
    EXPECT_EQ(ReadFile(target), "keep");
    EXPECT_EQ(NamesIn(dir).size(), 1u);
}

TEST(Win32ReplacingFile, LongAbsolutePathsAreWritten) {
    test::TempDir dir;
    std::string folder = dir.File("");
    for (int i = 0; folder.size() < 300; ++i) {
        folder += "長いフォルダの名前" + std::to_string(i) + "\\";
        ASSERT_TRUE(
            ::CreateDirectoryW((L"\\\\?\\" + PathFromUtf8(folder).wstring()).c_str(), nullptr));
    }
    const std::string target = folder + "a.png";
    {
        TReplacingFile file(target);
        file.Stream().WriteBuffer("deep", 4);
        file.Commit();
    }
    // Read back by its plain path, so opening for reading must handle the long path too.
    TFileStream in(target, fmOpenRead | fmShareDenyWrite);
    char got[4] = {};
    in.ReadBuffer(got, 4);
    EXPECT_EQ(std::string(got, 4), "deep");
}

TEST(Win32SystemErrorText, UsersErrorsInJapaneseOthersInTheSystemsWords) {
    // Codes that share a cause share one text, as sharing and lock violations do.
    const std::pair<DWORD, const char*> known[] = {
        {ERROR_ACCESS_DENIED, "アクセスが拒否されました"},
        {ERROR_SHARING_VIOLATION, "ほかのプログラムが使用中です"},
        {ERROR_LOCK_VIOLATION, "ほかのプログラムが使用中です"},
        {ERROR_DISK_FULL, "ディスクの空き容量が足りません"},
        {ERROR_FILE_NOT_FOUND, "ファイルまたはフォルダがありません"},
        {ERROR_PATH_NOT_FOUND, "ファイルまたはフォルダがありません"},
        {ERROR_INVALID_NAME, "名前が正しくありません"},
        {ERROR_FILENAME_EXCED_RANGE, "名前が長すぎます"},
        {ERROR_WRITE_PROTECT, "読み取り専用のファイルシステムです"},
        {ERROR_NOT_READY, "デバイスの準備ができていません"},
        {ERROR_BAD_NETPATH, "ネットワークのエラーです"},
    };
    for (const auto& [error, text] : known)
        EXPECT_EQ(SystemErrorText(static_cast<int>(error)), text) << error;
    // A code missing from the table gets the system's own message, which must not be empty and
    // must have its line end removed.
    const std::string other = SystemErrorText(ERROR_INVALID_FUNCTION);
    EXPECT_FALSE(other.empty());
    EXPECT_NE(other.back(), '\n');
}

}  // namespace
}  // namespace kelvo
