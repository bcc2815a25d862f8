// Settings files: reading with defaults, the integer and boolean encodings,
// writing that keeps everything else, and failed writes.
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/utf8_path.h"
#include "tests/support/expect_message.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

// Writes through PathFromUtf8 so UTF-8 names work on every platform. Binary mode makes \n and \r\n
// reach the file exactly as given.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(PathFromUtf8(path), std::ios::binary) << text;
}

// Reads back the raw bytes the same way, so written files can be compared exactly.
std::string ReadText(const std::string& path) {
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(IniFile, MissingFileSectionOrKeyGivesTheDefault) {
    test::TempDir dir;
    // Every read from a file that does not exist returns the caller's default.
    TIniFile missing(dir.File("none.ini"));
    EXPECT_EQ(missing.ReadString("option", "Filter", "dflt"), "dflt");
    EXPECT_EQ(missing.ReadInteger("option", "Filter", 7), 7);
    EXPECT_TRUE(missing.ReadBool("option", "AdjustTimeStamp", true));

    WriteText(dir.File("a.ini"), "[other]\nFilter=3\n[option]\nCompressLevel=1\n");
    TIniFile ini(dir.File("a.ini"));
    // Filter exists only under [other], so the [option] section yields the default.
    EXPECT_EQ(ini.ReadInteger("option", "Filter", 7), 7);
    EXPECT_EQ(ini.ReadInteger("nosuch", "Filter", 8), 8);
    // None of the reads above created none.ini.
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.ini")));
}

TEST(IniFile, SectionsAndKeysIgnoreCaseAndValuesAreTrimmed) {
    test::TempDir dir;
    // CRLF line ends and the spaces and tab around keys and values are dropped, and section and
    // key names match in any case. Spaces inside a value stay.
    WriteText(
        dir.File("a.ini"),
        "[Desktop]\r\n  TOP =  12 \r\nleft=\t-3\r\n\r\n[option]\r\nComment = 日本語 の値 \r\n");
    TIniFile ini(dir.File("a.ini"));
    EXPECT_EQ(ini.ReadInteger("desktop", "Top", 0), 12);
    EXPECT_EQ(ini.ReadInteger("DESKTOP", "Left", 0), -3);
    EXPECT_EQ(ini.ReadString("option", "comment", ""), "日本語 の値");
    // A key of another section is not found under this one.
    EXPECT_EQ(ini.ReadInteger("option", "Top", 99), 99);
}

TEST(IniFile, IntegerEncodings) {
    struct Case {
        const char* stored;
        std::int32_t expected;
    };
    // Decimal takes an optional sign, and hex follows 0x, 0X or $. Hex is taken as 32 bits, so
    // $FFFFFFFF is -1 and 0x80000000 is INT32_MIN.
    const Case cases[] = {
        {"12", 12},
        {"-7", -7},
        {"+3", 3},
        {"0x1", 1},
        {"0X1f", 31},
        {"$ff", 255},
        {"$FFFFFFFF", -1},
        {"0x80000000", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        // Everything below is not a number and reads as the default, 42.
        {"2147483648", 42},
        {"0x", 42},
        {"$", 42},
        {"abc", 42},
        {"12abc", 42},
        {"1 2", 42},
        {"", 42},
        {"0x1G", 42},
        {"-0x1", 42},
        {"0x100000000", 42},
        {"1.5", 42},
    };
    // Decimal past INT32_MAX, a sign before hex, more than 32 hex bits, trailing text and an empty
    // value all fall back to the default.
    test::TempDir dir;
    for (const Case& c : cases) {
        WriteText(dir.File("a.ini"), std::string("[s]\nk=") + c.stored + "\n");
        EXPECT_EQ(TIniFile(dir.File("a.ini")).ReadInteger("s", "k", 42), c.expected)
            << "stored \"" << c.stored << '"';
    }
}

TEST(IniFile, BooleansReadThroughIntegers) {
    struct Case {
        const char* stored;  // nullptr: no key
        bool def;
        bool expected;
    };
    // Any nonzero integer is true and 0 is false. A value that is no integer, like yes, or a
    // missing key gives the default.
    const Case cases[] = {
        {"1", false, true},  {"2", false, true},    {"0", true, false},    {"-1", false, true},
        {"yes", true, true}, {"yes", false, false}, {nullptr, true, true}, {nullptr, false, false},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        WriteText(dir.File("a.ini"), c.stored ? std::string("[s]\nb=") + c.stored + "\n" : "[s]\n");
        EXPECT_EQ(TIniFile(dir.File("a.ini")).ReadBool("s", "b", c.def), c.expected)
            << (c.stored ? c.stored : "(missing)") << " default " << c.def;
    }
}

TEST(IniFile, ValuesAreReadThroughA2048CharacterBuffer) {
    test::TempDir dir;
    const std::string longValue(3000, 'v');
    WriteText(dir.File("a.ini"), "[s]\nk=" + longValue + "\n");
    // A 3000-character value comes back as only its first 2047 characters.
    EXPECT_EQ(TIniFile(dir.File("a.ini")).ReadString("s", "k", ""), std::string(2047, 'v'));
}

TEST(IniFile, FirstWriteCreatesTheFile) {
    test::TempDir dir;
    TIniFile ini(dir.File("kelvo.ini"));
    // Sections come out in the order they were first written, with LF line ends and false stored
    // as 0.
    ini.WriteInteger("option", "Filter", 5);
    ini.WriteBool("option", "AdjustTimeStamp", false);
    ini.WriteInteger("desktop", "Top", -20);
    EXPECT_EQ(ReadText(dir.File("kelvo.ini")),
              "[option]\nFilter=5\nAdjustTimeStamp=0\n[desktop]\nTop=-20\n");
    // The same object reads back the new value, and the key matches in another case.
    EXPECT_EQ(ini.ReadInteger("desktop", "top", 0), -20);
}

TEST(IniFile, WritesKeepOtherSectionsKeysAndLines) {
    test::TempDir dir;
    const std::string path = dir.File("kelvo.ini");
    WriteText(path,
              "; kept comment\n[desktop]\nTop=1\nLeft=2\n\n[OPTION]\nfilter=0\nOther=x\n\n"
              "[last]\nz=9\n");
    TIniFile ini(path);
    ini.WriteInteger("option", "Filter", 3);         // replaced where it stands
    ini.WriteInteger("option", "InterlaceType", 1);  // added after the section's last entry
    ini.WriteString("new", "k", "値");               // a new section at the end
    // The replaced key takes the written spelling Filter, while the header [OPTION] keeps its own.
    // The new key goes before the blank line that ends its section.
    EXPECT_EQ(ReadText(path),
              "; kept comment\n[desktop]\nTop=1\nLeft=2\n\n[OPTION]\nFilter=3\nOther=x\n"
              "InterlaceType=1\n\n[last]\nz=9\n[new]\nk=値\n");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// Symbolic links need a privilege on Windows, where settings files do not
// live behind them.
#ifndef _WIN32
// A settings file kept elsewhere behind a link: the link stays a link and the
// file it leads to gets the value; the temporary file goes beside that file.
TEST(IniFile, WritesGoThroughSymbolicLinks) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, where it points
        bool targetExists;
    };
    // A target starting with @ becomes an absolute path inside the temporary folder. Other targets
    // are stored as relative links and resolved from the link's folder.
    const Case cases[] = {
        {"relative", {{"app/kelvo.ini", "../dotfiles/kelvo.ini"}}, true},
        {"absolute", {{"app/kelvo.ini", "@dotfiles/kelvo.ini"}}, true},
        {"chain",
         {{"app/kelvo.ini", "other.ini"}, {"app/other.ini", "../dotfiles/kelvo.ini"}},
         true},
        {"dangling", {{"app/kelvo.ini", "../dotfiles/kelvo.ini"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        fs::create_directory(dir.File("app"));
        fs::create_directory(dir.File("dotfiles"));
        const std::string target = dir.File("dotfiles/kelvo.ini");
        if (c.targetExists) WriteText(target, "[option]\nFilter=0\nOther=x\n");
        for (const auto& [link, to] : c.links) {
            fs::create_symlink(to[0] == '@' ? dir.File(to.substr(1)) : to, dir.File(link));
        }
        // For the dangling link, the write creates the target holding just the new key.
        TIniFile(dir.File("app/kelvo.ini")).WriteInteger("option", "Filter", 4);
        EXPECT_TRUE(fs::is_symlink(dir.File("app/kelvo.ini")));
        EXPECT_EQ(ReadText(target),
                  c.targetExists ? "[option]\nFilter=4\nOther=x\n" : "[option]\nFilter=4\n");
        EXPECT_EQ(TIniFile(dir.File("app/kelvo.ini")).ReadInteger("option", "Filter", 0), 4);
        // One entry in dotfiles and only the links in app show that no temporary file was left
        // behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("dotfiles")), {}), 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("app")), {}),
                  static_cast<std::ptrdiff_t>(c.links.size()));
    }
}

#endif

TEST(IniFile, FailedWritesNameTheFileAndChangeNothing) {
    test::TempDir dir;
    const std::string inMissingDir = dir.File("no/such/kelvo.ini");
    // A file in a folder that does not exist cannot be written, and the message names its path.
    EXPECT_THROW_MSG_EQ(TIniFile(inMissingDir).WriteInteger("option", "Filter", 1),
                        EIniFileException, inMissingDir + " に書き込めません");

    const std::string readOnly = dir.File("ro.ini");
    WriteText(readOnly, "[option]\nFilter=2\n");
    // Only the owner's read bit is left, so the write is refused.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    EXPECT_THROW_MSG_EQ(TIniFile(readOnly).WriteInteger("option", "Filter", 1), EIniFileException,
                        readOnly + " に書き込めません");
    // The refused write leaves the old text and no other file in the folder.
    EXPECT_EQ(ReadText(readOnly), "[option]\nFilter=2\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

}  // namespace
}  // namespace kelvo
