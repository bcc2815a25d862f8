// Where the settings file lives on Windows: beside the executable when a file
// can be made there, else in the roaming application data folder.
#include <windows.h>

#include "core/settings_location.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ini_file.h"
#include "platform/utf8_path.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// Only the file name's suffix is swapped, so a dot in a folder name leaves kelvo to become
// kelvo.ini. Otherwise the file goes to Kelvo\kelvo.ini under application data, where a closing
// backslash is not doubled and non-ASCII names are kept.
TEST(SettingsLocationWin32, ChoiceOverGivenFacts) {
    struct Case {
        const char* what;
        TSettingsPlaceFacts facts;
        const char* expected;
    };
    const Case cases[] = {
        {"portable copy",
         {"D:\\Tools\\Kelvo\\kelvo.exe", true, "C:\\Users\\u\\AppData\\Roaming"},
         "D:\\Tools\\Kelvo\\kelvo.ini"},
        {"a dot in a folder's name", {"D:\\v1.2\\kelvo", true, "C:\\A"}, "D:\\v1.2\\kelvo.ini"},
        {"installed in Program Files",
         {"C:\\Program Files\\Kelvo\\kelvo.exe", false, "C:\\Users\\u\\AppData\\Roaming"},
         "C:\\Users\\u\\AppData\\Roaming\\Kelvo\\kelvo.ini"},
        {"application data with a closing backslash",
         {"C:\\Program Files\\Kelvo\\kelvo.exe", false, "C:\\Users\\ユーザー\\Roaming\\"},
         "C:\\Users\\ユーザー\\Roaming\\Kelvo\\kelvo.ini"},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingsFileName(c.facts), c.expected) << c.what;
}

// dir_ comes first, so its path exists before appData_ sets APPDATA to its roaming subfolder.
class SettingsPlaceOnDiskWin32 : public testing::Test {
protected:
    test::TempDir dir_;
    // Set through the narrow environment, so ASCII only.
    test::ScopedEnv appData_{"APPDATA", dir_.File("roaming").c_str()};
};

TEST_F(SettingsPlaceOnDiskWin32, WritableFolderKeepsTheFileBesideTheExecutable) {
    // The folder name is non-ASCII, so std::filesystem gets it through PathFromUtf8, while the
    // code under test takes UTF-8 strings.
    fs::create_directory(PathFromUtf8(dir_.File("携帯")));
    EXPECT_EQ(LocateSettingsFile(dir_.File("携帯\\kelvo.exe")), dir_.File("携帯\\kelvo.ini"));
    // The probe leaves nothing behind.
    EXPECT_TRUE(fs::is_empty(PathFromUtf8(dir_.File("携帯"))));
}

// A missing folder has no room for a file, so application data is used instead.
TEST_F(SettingsPlaceOnDiskWin32, FolderWithoutRoomFallsBackToApplicationData) {
    EXPECT_EQ(LocateSettingsFile(dir_.File("gone\\kelvo.exe")),
              dir_.File("roaming\\Kelvo\\kelvo.ini"));
}

// Locating and reading create nothing, and CreateSettingsFolder makes roaming\Kelvo so that the
// write can succeed.
TEST_F(SettingsPlaceOnDiskWin32, WritingCreatesTheApplicationDataFolder) {
    const std::string file = LocateSettingsFile(dir_.File("gone\\kelvo.exe"));
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("option", "Filter", 7), 7);  // reading creates nothing
    EXPECT_FALSE(fs::exists(PathFromUtf8(dir_.File("roaming"))));
    CreateSettingsFolder(file);
    ini.WriteInteger("option", "Filter", 3);
    EXPECT_EQ(TIniFile(file).ReadInteger("option", "Filter", 7), 3);
}

TEST(SettingsLocationWin32, ExecutableFileNameIsThisProgram) {
    const std::string self = ExecutableFileName();
    EXPECT_TRUE(fs::exists(PathFromUtf8(self))) << self;
    // The returned path exists on disk and names the running test binary.
    EXPECT_NE(self.find("kelvo_core_tests"), std::string::npos) << self;
}

}  // namespace
}  // namespace kelvo
