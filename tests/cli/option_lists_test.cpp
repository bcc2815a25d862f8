// The options kelvo-convert takes are listed alike everywhere a user meets
// them: --help, the list an unknown option shows, the manual page and the bash
// completion.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/cli/program_run.h"

namespace kelvo {
namespace {

using test::ReadText;

bool OptionCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Every "-x" and "--name" in the text that stands as a word of its own.
std::set<std::string> OptionsIn(const std::string& text) {
    std::set<std::string> options;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '-' || (i > 0 && (OptionCharacter(text[i - 1]) || text[i - 1] == '\\')))
            continue;
        std::size_t end = i;
        while (end < text.size() && OptionCharacter(text[end])) ++end;
        std::string word = text.substr(i, end - i);
        while (word.ends_with('-')) word.pop_back();
        const bool isShort = word.size() == 2 && word[1] != '-';
        const bool isLong = word.size() > 2 && word.starts_with("--") && word[2] != '-';
        if (isShort || isLong) options.insert(word);
        i = end;
    }
    return options;
}

// The manual page's "\-" as the dash it shows.
std::string Unescaped(const std::string& line) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 2, "\\-") == 0) ++i;
        text += line[i];
    }
    return text;
}

TEST(KelvoConvert, OptionsAreListedAlikeEverywhere) {
    const std::string help = test::RunKelvoConvert({"--help"}).out;
    // Option columns of --help: "  -o DIR, --output-dir=DIR   ..."
    std::string columns;
    for (const std::string& line : test::Lines(help))
        if (line.starts_with("  -")) columns += line.substr(0, 39) + "\n";
    const std::set<std::string> fromHelp = OptionsIn(columns);
    ASSERT_GT(fromHelp.size(), 20u) << help;

    const std::string unknown = test::RunKelvoConvert({"--bogus"}).err;
    const auto list = unknown.find("使えるオプション: ");
    ASSERT_NE(list, std::string::npos) << unknown;
    EXPECT_EQ(OptionsIn(unknown.substr(list)), fromHelp);

    // The manual page escapes its dashes: "\-\-output\-dir".
    std::string page = ReadText(KELVO_SOURCE_DIR "/dist/man/kelvo-convert.1.in");
    std::string tagged;
    std::istringstream lines(page);
    for (std::string line, previous; std::getline(lines, line); previous = line) {
        if (previous == ".TP") tagged += Unescaped(line) + "\n";
    }
    std::set<std::string> fromPage = OptionsIn(tagged);
    EXPECT_EQ(fromPage, fromHelp);

    const std::string completion = ReadText(KELVO_SOURCE_DIR "/dist/completion/kelvo-convert");
    const auto words = completion.find("local options='");
    ASSERT_NE(words, std::string::npos);
    const std::string quoted =
        completion.substr(words + 15, completion.find('\'', words + 15) - words - 15);
    EXPECT_EQ(OptionsIn(quoted), fromHelp);
}

}  // namespace
}  // namespace kelvo
