// A claim holds a file its holder relies on: it is only had on the file as it
// was seen, and while it lasts no writer of the program (and, on Windows, no
// program at all) puts another file in its place.
#include "platform/file_claim.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/exceptions.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& text) {
    std::ofstream(fs::u8path(path), std::ios::binary) << text;
}

// The file put in place the way the converter does: written beside it, renamed over it.
bool ReplaceWithNew(const std::string& path) {
    Write(path + ".new", "new");
    std::error_code error;
    fs::rename(path + ".new", path, error);
    return !error;
}

TEST(FileClaim, IsHadOnlyOnTheFileAsItWasSeen) {
    const test::TempDir dir;
    const std::string png = dir.File("x.png");
    Write(png, "mine");
    const std::optional<TFileIdentity> seen = FileIdentity(png);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(TFileClaim::Take(png, *seen));

    ASSERT_TRUE(ReplaceWithNew(png));  // another file at the name
    EXPECT_FALSE(TFileClaim::Take(png, *seen));
    EXPECT_FALSE(TFileClaim::Take(dir.File("gone.png"), *seen));
    EXPECT_GT(TFileClaim::Room(), 0u);
}

TEST(FileClaim, KeepsWritersFromReplacingTheFileUntilItGoes) {
    const test::TempDir dir;
    const std::string png = dir.File("x.png");
    Write(png, "mine");
    {
        const std::optional<TFileClaim> claim = TFileClaim::Take(png, *FileIdentity(png));
        ASSERT_TRUE(claim);
#ifdef _WIN32
        // The system itself refuses.
        EXPECT_FALSE(ReplaceWithNew(png));
#else
        try {
            const TReplaceGuard guard(png);
            ADD_FAILURE() << "a writer may replace a claimed file";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "変換先 " + png + " は実行中のほかの変換で使われています");
        }
#endif
        // A second holder is welcome.
        EXPECT_TRUE(TFileClaim::Take(png, *FileIdentity(png)));
    }
    // Once the claims are gone the writer goes ahead.
    const std::optional<TFileIdentity> old = FileIdentity(png);
    {
        const TReplaceGuard guard(png);
        EXPECT_TRUE(ReplaceWithNew(png));
    }
    EXPECT_FALSE(TFileClaim::Take(png, *old));
    EXPECT_TRUE(TFileClaim::Take(png, *FileIdentity(png)));
}

}  // namespace
}  // namespace kelvo
