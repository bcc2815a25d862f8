// Whole-or-nothing file writes: the target is replaced only on Commit, keeps its
// permissions, and a target that may not be written is refused untouched.
#include "platform/replacing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/system_error_text.h"
#include "platform/utf8_path.h"
#include "tests/support/expect_message.h"
#include "tests/support/temp_dir.h"
#ifdef _WIN32
#include <windows.h>

#include "platform/wide_text.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/platform/replacing_file_mounts.h"
#include "tests/support/unprivileged.h"
#endif

namespace kelvo {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t EntriesIn(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

std::set<std::string> NamesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Permission bits are POSIX's; Windows keeps attributes and security, which
// ReplaceFileW carries over.
#ifndef _WIN32
TEST(ReplacingFile, CommitReplacesTheTargetAndKeepsItsPermissions) {
    test::TempDir dir;
    const std::string target = dir.File("画像 a.png");
    std::ofstream(target) << "old content that is longer";
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        TReplacingFile file(target);
        file.Stream().WriteBuffer("new", 3);
        EXPECT_EQ(ReadText(target), "old content that is longer");  // not before Commit
        file.Commit();
    }
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

#endif

TEST(ReplacingFile, WithoutCommitNothingChangesAndNothingIsLeft) {
    test::TempDir dir;
    const std::string existing = dir.File("a.png");
    std::ofstream(existing) << "old";
    {
        TReplacingFile file(existing);
        file.Stream().WriteBuffer("partial", 7);
        EXPECT_TRUE(fs::exists(file.TemporaryName()));
    }
    {
        TReplacingFile file(dir.File("new.png"));
        file.Stream().WriteBuffer("partial", 7);
    }
    EXPECT_EQ(ReadText(existing), "old");
    EXPECT_FALSE(fs::exists(dir.File("new.png")));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(ReplacingFile, TargetsThatCannotBeWrittenAreRefused) {
    test::TempDir dir;
    const std::string readOnly = dir.File("ro.png");
    std::ofstream(readOnly) << "keep";
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory(dir.File("folder.png"));
    for (const std::string& target :
         {readOnly, dir.File("folder.png"), dir.File("no/such/dir/a.png")}) {
        EXPECT_THROW_MSG_EQ(TReplacingFile{target}, EFCreateError,
                            "ファイル " + target + " を作成できません");
    }
    EXPECT_EQ(ReadText(readOnly), "keep");
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);
}

// Every name the file system takes can be written, the longest included: the
// temporary name does not grow with the target's.
TEST(ReplacingFile, NamesUpToTheFileSystemsLimitAreWritten) {
    test::TempDir dir;
    std::string kanji;
    for (int i = 0; i < 81; ++i) kanji += "画";
    for (const std::string& name :
         {kanji + ".png", std::string(241, 'a') + ".png", std::string(247, 'b') + ".png",
          std::string(251, 'c') + ".png"}) {
        SCOPED_TRACE(name.size());
        const std::string target = dir.File(name);
        {
            TReplacingFile file(target);
            file.Stream().WriteBuffer("new", 3);
            file.Commit();
        }
        EXPECT_EQ(ReadText(target), "new");
    }
    EXPECT_EQ(EntriesIn(dir.Path()), 4u);
}

// A temporary left by a process that ended without removing it: the next
// write in that folder removes it, unless a process still holds it open (one
// named after a process that ended may be held by another with the same id).
TEST(ReplacingFile, TemporariesOfEndedProcessesAreRemovedByTheNextWriteThere) {
    test::TempDir dir;
    // No process has this id on either system.
    const std::string orphan = dir.File(".kelvo-7ffffff000000001.tmp");
    const std::string held = dir.File(".kelvo-7ffffff000000002.tmp");
    for (const std::string& name : {orphan, held}) std::ofstream(PathFromUtf8(name)) << "partial";
    for (const char* other : {".kelvo-probe-12.tmp", "notes.tmp", ".kelvo-7ffffff0.tmp"})
        std::ofstream(PathFromUtf8(dir.File(other))) << "not ours";
    const TFileStream holder(held, fmOpenReadWrite | fmShareExclusive);
    {
        TReplacingFile file(dir.File("a.png"));
        file.Stream().WriteBuffer("new", 3);
        file.Commit();
    }
    EXPECT_EQ(NamesIn(dir.Path()),
              (std::set<std::string>{"a.png", ".kelvo-7ffffff000000002.tmp", ".kelvo-probe-12.tmp",
                                     "notes.tmp", ".kelvo-7ffffff0.tmp"}));
}

#ifdef _WIN32
// The temporary does not show in a folder's listing while it is written, and
// the PNG that takes the target's place is a plain, visible file.
TEST(ReplacingFile, TemporaryIsHiddenAndTheResultIsAPlainFile) {
    test::TempDir dir;
    const std::string target = dir.File("a.png");
    const std::string existing = dir.File("old.png");
    std::ofstream(PathFromUtf8(existing)) << "old";
    for (const std::string& name : {target, existing}) {
        SCOPED_TRACE(name);
        TReplacingFile file(name);
        const DWORD writing = ::GetFileAttributesW(SystemPath(file.TemporaryName()).c_str());
        // Wine keeps no temporary attribute; Windows keeps both.
        EXPECT_NE(writing & FILE_ATTRIBUTE_HIDDEN, 0u);
        file.Stream().WriteBuffer("new", 3);
        file.Commit();
        const DWORD written = ::GetFileAttributesW(SystemPath(name).c_str());
        EXPECT_EQ(written & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY), 0u);
        EXPECT_EQ(ReadText(name), "new");
    }
}
#else
// The reason a failure line gives for what TReplacingFile raised.
std::string RefusalReason(const std::string& target) {
    try {
        TReplacingFile file(target);
        return "not refused";
    } catch (const EFCreateError& e) {
        if (e.what() != "ファイル " + target + " を作成できません")
            return std::string("wrong message: ") + e.what();
        return SystemErrorText(e.SystemError());
    }
}

// Where the file system makes files without names, no name shows in the
// folder before Commit, and a process killed while writing leaves nothing.
TEST(ReplacingFile, TemporaryHasNoNameUntilCommit) {
    test::TempDir dir;
    const int probe = ::open(dir.Path().c_str(), O_TMPFILE | O_RDWR, 0600);
    if (probe < 0) GTEST_SKIP() << "the file system here makes no nameless files";
    ::close(probe);
    const std::string old = dir.File("old.png");
    std::ofstream(old) << "old";
    {
        TReplacingFile file(dir.File("new.png"));
        file.Stream().WriteBuffer("new", 3);
        EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"old.png"}));
        file.Commit();
    }
    EXPECT_EQ(ReadText(dir.File("new.png")), "new");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TReplacingFile file(old);
        const std::string data(1 << 20, 'x');
        file.Stream().WriteBuffer(data.data(), data.size());
        ::kill(::getpid(), SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"new.png", "old.png"}));
    EXPECT_EQ(ReadText(old), "old");
}

// A process that still runs keeps its temporaries, held or not (it may be
// between writing one and putting it in place).
TEST(ReplacingFile, TemporariesOfRunningProcessesStay) {
    test::TempDir dir;
    int ready[2];
    int finish[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(finish), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    char name[64];
    if (child == 0) {
        std::snprintf(name, sizeof name, ".kelvo-%08x00000001.tmp",
                      static_cast<unsigned>(::getpid()));
        const TFileStream held(dir.File(name), fmCreate);
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1 || ::read(finish[0], &byte, 1) != 1) ::_exit(1);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    std::snprintf(name, sizeof name, ".kelvo-%08x00000002.tmp", static_cast<unsigned>(child));
    std::ofstream(dir.File(name)) << "between writing and renaming";
    {
        TReplacingFile file(dir.File("a.png"));
        file.Stream().WriteBuffer("new", 3);
        file.Commit();
    }
    EXPECT_EQ(EntriesIn(dir.Path()), 3u);
    ASSERT_EQ(::write(finish[1], &byte, 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], finish[0], finish[1]}) ::close(fd);
}

// The system's own rule for links in shared sticky folders (such as /tmp):
// a link there is followed only when it is the writer's own or the folder
// owner's, so that no other user can lead a write to the writer's files. The
// rule holds for every link of a chain; elsewhere links are followed.
constexpr unsigned kRoot = 0;  // the writer
constexpr unsigned kOther = test::kUnprivilegedId;

struct LinkCase {
    std::string name;
    unsigned folderMode;
    unsigned folderOwner;
    unsigned linkOwner;
    bool throughOwnLink;  // the target is the writer's own link to that link
    bool followed;
};

std::ostream& operator<<(std::ostream& out, const LinkCase& c) {
    return out << c.name;
}

class LinkAtTarget : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkAtTarget, IsFollowedAsTheSystemWould) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes links of other users";
    const LinkCase& c = GetParam();
    test::TempDir dir;
    const fs::path shared = dir.Path() / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
    const std::string victim = dir.File("victim.txt");
    std::ofstream(victim) << "the victim's own";
    const std::string link = (shared / "scan.png").string();
    fs::create_symlink(victim, link);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    std::string target = link;
    if (c.throughOwnLink) {
        target = dir.File("mine.png");
        fs::create_symlink(link, target);
    }

    if (c.followed) {
        {
            TReplacingFile file(target);
            file.Stream().WriteBuffer("new", 3);
            file.Commit();
        }
        EXPECT_EQ(ReadText(victim), "new");
    } else {
        EXPECT_EQ(RefusalReason(target), "ほかのユーザーが置いたシンボリックリンクです");
        EXPECT_EQ(ReadText(victim), "the victim's own");
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(EntriesIn(shared), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    ReplacingFile, LinkAtTarget,
    testing::Values(LinkCase{"another_users_link_in_a_shared_sticky_folder", 01777, kRoot, kOther,
                             false, false},
                    LinkCase{"another_users_link_behind_the_writers_own", 01777, kRoot, kOther,
                             true, false},
                    LinkCase{"the_writers_own_link_in_a_shared_sticky_folder", 01777, kRoot, kRoot,
                             false, true},
                    LinkCase{"the_folder_owners_link", 01777, kOther, kOther, false, true},
                    LinkCase{"another_users_link_in_a_folder_that_is_not_sticky", 0777, kRoot,
                             kOther, false, true},
                    LinkCase{"another_users_link_in_a_sticky_folder_others_may_not_write", 01755,
                             kRoot, kOther, false, true}),
    [](const auto& param) { return param.param.name; });

// A read-only file system is named as such, for an existing file and a new one.
TEST(ReplacingFile, ReadOnlyFileSystemIsNamed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root mounts a file system";
    test::TempDir dir;
    test::ScopedTmpfs volume(dir.File("volume"), "size=64k,mode=0755");
    if (!volume.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string existing = dir.File("volume/a.png");
    std::ofstream(existing) << "old";
    ASSERT_TRUE(volume.RemountReadOnly());
    for (const std::string& target : {existing, dir.File("volume/new.png")})
        EXPECT_EQ(RefusalReason(target), "読み取り専用のファイルシステムです") << target;
    EXPECT_EQ(ReadText(existing), "old");
}
#endif

// Folder permissions and dropping the superuser's rights are POSIX's.
#ifndef _WIN32
// A folder the user may not write, as root too: its files are rewritten in
// place when they may be written, and nothing else changes there.
class LockedFolder {
public:
    LockedFolder() : folder_(dir_.Path() / "locked") {
        fs::permissions(dir_.Path(), fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
        fs::create_directory(folder_);
    }
    ~LockedFolder() { fs::permissions(folder_, fs::perms::owner_all); }

    std::string File(const std::string& name, const char* content, fs::perms perms) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path) << content;
        fs::permissions(path, perms);
        return path;
    }
    std::string Missing(const std::string& name) const { return (folder_ / name).string(); }
    void Lock() {
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec |
                                     fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    }
    std::size_t Entries() const { return EntriesIn(folder_); }

private:
    test::TempDir dir_;
    fs::path folder_;
};

constexpr fs::perms kWritableByAll = fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read | fs::perms::group_write |
                                     fs::perms::others_read | fs::perms::others_write;

TEST(ReplacingFile, WritableFileInALockedFolderIsRewrittenInPlace) {
    LockedFolder folder;
    const std::string writable =
        folder.File("写真 a.png", "old content that is longer", kWritableByAll);
    const std::string readOnly =
        folder.File("ro.png", "keep", fs::perms::owner_read | fs::perms::others_read);
    const std::string missing = folder.Missing("new.png");
    folder.Lock();
    const std::string outcome = test::RunUnprivileged([&]() -> std::string {
        {
            TReplacingFile file(writable);
            file.Stream().WriteBuffer("new", 3);
            if (ReadText(writable) != "old content that is longer") return "changed before Commit";
            file.Commit();
        }
        if (ReadText(writable) != "new") return "not rewritten: " + ReadText(writable);
        {
            TReplacingFile file(writable);
            file.Stream().WriteBuffer("partial", 7);
        }
        if (ReadText(writable) != "new") return "changed without Commit";
        for (const std::string& target : {readOnly, missing}) {
            try {
                TReplacingFile file(target);
                return target + " was not refused";
            } catch (const EFCreateError& e) {
                if (e.what() != "ファイル " + target + " を作成できません")
                    return std::string("wrong message: ") + e.what();
            }
        }
        return "";
    });
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(ReadText(readOnly), "keep");
    EXPECT_EQ(folder.Entries(), 2u);
}

#endif

}  // namespace
}  // namespace kelvo
