// The options kelvo-convert takes are listed alike everywhere a user meets
// them: --help, the list an unknown option shows, the manual page and the bash
// completion.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/cli/program_run.h"

namespace kelvo {
namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> OptionsIn(const std::string& text, const std::string& pattern) {
    std::set<std::string> options;
    const std::regex option(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        options.insert((*it)[1].str());
    return options;
}

TEST(KelvoConvert, OptionsAreListedAlikeEverywhere) {
    const std::string help = test::RunKelvoConvert({"--help"}).out;
    // Option columns of --help: "  -o DIR, --output-dir=DIR   ..."
    std::string columns;
    for (const std::string& line : test::Lines(help))
        if (line.starts_with("  -")) columns += line.substr(0, 39) + "\n";
    const std::set<std::string> fromHelp = OptionsIn(columns, "(--?[a-z0-9][a-z-]*)");
    ASSERT_GT(fromHelp.size(), 20u) << help;

    const std::string unknown = test::RunKelvoConvert({"--bogus"}).err;
    const auto list = unknown.find("使えるオプション: ");
    ASSERT_NE(list, std::string::npos) << unknown;
    EXPECT_EQ(OptionsIn(unknown.substr(list), "(--?[a-z0-9][a-z-]*)"), fromHelp);

    // The manual page escapes its dashes: "\-\-output\-dir".
    std::string page = ReadText(KELVO_SOURCE_DIR "/dist/man/kelvo-convert.1.in");
    std::string tagged;
    std::istringstream lines(page);
    for (std::string line, previous; std::getline(lines, line); previous = line) {
        if (previous == ".TP") tagged += std::regex_replace(line, std::regex(R"(\\-)"), "-") + "\n";
    }
    std::set<std::string> fromPage = OptionsIn(tagged, R"((--?[a-z0-9][a-z-]*[a-z0-9]|-[a-z0-9]))");
    fromPage.erase("--");  // the end of the options, no option itself
    EXPECT_EQ(fromPage, fromHelp);

    const std::string completion = ReadText(KELVO_SOURCE_DIR "/dist/completion/kelvo-convert");
    const auto words = completion.find("local options='");
    ASSERT_NE(words, std::string::npos);
    const std::string quoted =
        completion.substr(words + 15, completion.find('\'', words + 15) - words - 15);
    EXPECT_EQ(OptionsIn(quoted, "(--?[a-z0-9][a-z-]*)"), fromHelp);
}

}  // namespace
}  // namespace kelvo
