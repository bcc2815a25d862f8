// Where the settings file lives: the choice over given facts, the facts this
// process finds, and the configuration folder made when the file is written.
#include "core/settings_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/ini_file.h"
#include "tests/support/expect_message.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// The file sits beside the executable only when its folder is writable and not under /usr/, and
// its name swaps the last suffix for .ini, so kelvo-1.2 gives kelvo-1.ini. Otherwise it is
// kelvo/kelvo.ini under the configuration home, even for root in /usr/bin.
TEST(SettingsLocation, ChoiceOverGivenFacts) {
    struct Case {
        const char* what;
        TSettingsPlaceFacts facts;
        const char* expected;
    };
    const Case cases[] = {
        {"build tree",
         {"/home/u/kelvo/build/app/kelvo", true, "/home/u/.config"},
         "/home/u/kelvo/build/app/kelvo.ini"},
        {"portable copy under another name",
         {"/media/stick/tools/kelvo-1.2", true, "/c"},
         "/media/stick/tools/kelvo-1.ini"},
        {"folder the user cannot write",
         {"/opt/kelvo/kelvo", false, "/home/u/.config"},
         "/home/u/.config/kelvo/kelvo.ini"},
        {"installed, run by a user",
         {"/usr/bin/kelvo", false, "/home/u/.config"},
         "/home/u/.config/kelvo/kelvo.ini"},
        {"installed, run by root",
         {"/usr/bin/kelvo", true, "/home/admin/.config"},
         "/home/admin/.config/kelvo/kelvo.ini"},
        {"installed under /usr/local", {"/usr/local/bin/kelvo", true, "/x"}, "/x/kelvo/kelvo.ini"},
        {"a folder merely named like /usr", {"/usrdata/kelvo", true, "/x"}, "/usrdata/kelvo.ini"},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingsFileName(c.facts), c.expected) << c.what;
}

// An absolute XDG_CONFIG_HOME is used as given. A null or empty one falls back to the home folder
// plus .config, with no doubled slash after /home/u/.
TEST(SettingsLocation, ConfigHomeFromTheEnvironment) {
    EXPECT_EQ(ConfigHomeFrom("/home/u/conf", "/home/u"), "/home/u/conf");
    EXPECT_EQ(ConfigHomeFrom(nullptr, "/home/u"), "/home/u/.config");
    EXPECT_EQ(ConfigHomeFrom("", "/home/u/"), "/home/u/.config");
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    EXPECT_EQ(ConfigHomeFrom("conf", "/home/u"), "/home/u/.config");
}

// dir_ is declared first, so it exists before config_ points XDG_CONFIG_HOME at its config
// subfolder.
class SettingsPlaceOnDisk : public testing::Test {
protected:
    test::TempDir dir_;
    test::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.File("config").c_str()};
};

TEST_F(SettingsPlaceOnDisk, WritableFolderKeepsTheFileBesideTheExecutable) {
    fs::create_directory(dir_.File("portable"));
    EXPECT_EQ(LocateSettingsFile(dir_.File("portable/kelvo")), dir_.File("portable/kelvo.ini"));
}

// A folder that does not exist counts as not writable.
TEST_F(SettingsPlaceOnDisk, MissingFolderFallsBackToTheConfigurationFolder) {
    EXPECT_EQ(LocateSettingsFile(dir_.File("gone/kelvo")), dir_.File("config/kelvo/kelvo.ini"));
}

TEST_F(SettingsPlaceOnDisk, ReadOnlyFolderFallsBackToTheConfigurationFolder) {
    // EXPECT_EQ does not end the test, so the mode is set back to 0755 even when the check fails.
    if (::geteuid() == 0) GTEST_SKIP() << "runs as root, for whom every folder is writable";
    fs::create_directory(dir_.File("installed"));
    ::chmod(dir_.File("installed").c_str(), 0555);
    EXPECT_EQ(LocateSettingsFile(dir_.File("installed/kelvo")),
              dir_.File("config/kelvo/kelvo.ini"));
    ::chmod(dir_.File("installed").c_str(), 0755);
}

// Locating the file and reading from it leave the disk untouched. Only CreateSettingsFolder makes
// config/kelvo, with mode 0700, before the write.
TEST_F(SettingsPlaceOnDisk, WritingCreatesThePrivateConfigurationFolder) {
    const std::string file = LocateSettingsFile(dir_.File("gone/kelvo"));
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("option", "Filter", 7), 7);  // reading creates nothing
    EXPECT_FALSE(fs::exists(dir_.File("config")));
    CreateSettingsFolder(file);
    ini.WriteInteger("option", "Filter", 3);
    // A fresh TIniFile reads the written value back from disk.
    EXPECT_EQ(TIniFile(file).ReadInteger("option", "Filter", 7), 3);
    struct stat info {};
    ASSERT_EQ(::stat(dir_.File("config/kelvo").c_str(), &info), 0);
    // The mode is masked with 0777 so only the permission bits are compared.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SettingsPlaceOnDisk, ConfigurationFolderThatCannotBeMadeFailsTheWrite) {
    // A file where a folder should be stops even root.
    std::ofstream(dir_.File("config")) << "not a folder";
    // CreateSettingsFolder fails here without throwing. The failure shows only when the write
    // throws with the file's path, and a later read still gives the default.
    const std::string file = LocateSettingsFile(dir_.File("gone/kelvo"));
    CreateSettingsFolder(file);
    TIniFile ini(file);
    EXPECT_THROW_MSG_EQ(ini.WriteInteger("option", "Filter", 3), EIniFileException,
                        dir_.File("config/kelvo/kelvo.ini") + " に書き込めません");
    EXPECT_EQ(ini.ReadInteger("option", "Filter", 7), 7);
}

}  // namespace
}  // namespace kelvo
