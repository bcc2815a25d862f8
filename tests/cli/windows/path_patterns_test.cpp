// Wildcards that Windows shells leave to the program: expanded in the folder
// the name gives, as the user wrote that folder, sorted; names outside the code
// page match too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/path_patterns.h"
#include "platform/utf8_path.h"
#include "tests/cli/windows/wide_named_file.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using Names = std::vector<std::string>;

class WindowsPathPatterns : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name :
             {"写真 2.bmp", "写真 1.BMP", "한글 \xF0\x9F\x98\x80.bmp", "メモ.txt"})
            ASSERT_TRUE(test::WriteWideNamedFile(scratch_.File(name), "x"));
        std::filesystem::create_directory(scratch_.Path() / PathFromUtf8("下.bmp"));
        folder_ = scratch_.File("");  // ends in "\"
    }

    test::TempDir scratch_;
    std::string folder_;
};

TEST_F(WindowsPathPatterns, ExpandsInTheNamedFolderSorted) {
    // Letter case does not count in Windows names, nor in their patterns.
    EXPECT_EQ(ExpandPathPatterns({folder_ + "*.bmp"}),
              (Names{folder_ + "下.bmp", folder_ + "写真 1.BMP", folder_ + "写真 2.bmp",
                     folder_ + "한글 \xF0\x9F\x98\x80.bmp"}));
    EXPECT_EQ(ExpandPathPatterns({folder_ + "写真 ?.*"}),
              (Names{folder_ + "写真 1.BMP", folder_ + "写真 2.bmp"}));
}

TEST_F(WindowsPathPatterns, KeepsTheFolderAsWritten) {
    const std::string slashed = folder_.substr(0, folder_.size() - 1) + "/";
    EXPECT_EQ(ExpandPathPatterns({slashed + "*.txt"}), (Names{slashed + "メモ.txt"}));
}

TEST_F(WindowsPathPatterns, LeavesOtherNamesAndUnmatchedPatterns) {
    const Names names = {folder_ + "写真 1.BMP", folder_ + "ない*.bmp", "a.bmp", folder_ + "*.gif"};
    EXPECT_EQ(ExpandPathPatterns(names), names);
}

TEST_F(WindowsPathPatterns, KeepsTheOrderOfTheArguments) {
    EXPECT_EQ(ExpandPathPatterns({"z.bmp", folder_ + "*.txt", "a.bmp"}),
              (Names{"z.bmp", folder_ + "メモ.txt", "a.bmp"}));
}

}  // namespace
}  // namespace kelvo
