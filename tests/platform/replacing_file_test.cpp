// Whole-or-nothing file writes: the target is replaced only on Commit, keeps its
// permissions, and a target that may not be written is refused untouched.
#include "platform/replacing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/exceptions.h"
#include "tests/support/expect_message.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t EntriesIn(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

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

}  // namespace
}  // namespace kelvo
