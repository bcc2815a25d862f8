// Whole-or-nothing file writes: the target is replaced only on Commit, keeps its
// permissions, and a target that may not be written is refused untouched.
#include "platform/replacing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/exceptions.h"
#include "platform/utf8_path.h"
#include "tests/support/expect_message.h"
#include "tests/support/temp_dir.h"
#ifndef _WIN32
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
