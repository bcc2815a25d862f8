/*
 * ParseCommandLine runs a Parser once over the arguments, left to right. Each argument is either a
 * path, the "--" that turns every later argument into a path, a long option, or a group of short
 * options. Options are looked up in the option table, and their values go to Apply, which parses
 * them and stores them in the TCommandLine that is returned. Unknown names, missing values and
 * values outside a choice list or range raise EUsage, with a message listing what the option
 * accepts. A repeated option overwrites the earlier one, so the last one wins.
 */
#include "cli/command_line.h"

#include <array>
#include <charconv>
#include <span>

#include "cli/option_table.h"

namespace kelvo {

namespace {

struct Choice {
    std::string_view name;
    int value;
};

constexpr Choice kFilters[] = {{"just", 0}, {"none", 1}, {"sub", 2},
                               {"up", 3},   {"avg", 4},  {"paeth", 5}};
// Built at compile time from kCompressLevels, so the level names accepted and the names listed
// always match that table.
constexpr auto kLevels = [] {
    std::array<Choice, std::size(kCompressLevels)> choices{};
    for (std::size_t i = 0; i < choices.size(); ++i)
        choices[i] = {kCompressLevels[i].Name, kCompressLevels[i].Level};
    return choices;
}();
constexpr Choice kInterlaces[] = {{"none", 0}, {"adam7", 1}};
constexpr Choice kEngines[] = {{"fast", static_cast<int>(TCompressEngine::Fast)},
                               {"zlib", static_cast<int>(TCompressEngine::Zlib)}};
constexpr std::string_view kJobsAllowed = "1 以上の整数";
constexpr std::string_view kShardAllowed = "K/N（1 ≦ K ≦ N の整数）";
constexpr std::string_view kDirAllowed = "フォルダの名前";
constexpr std::string_view kFileAllowed = "ファイルの名前、または -";
constexpr int kMaxJobs = 1024;
constexpr unsigned kMaxShards = 1'000'000;

// Joins the names with ", ", for example "none, adam7".
std::string Allowed(std::span<const Choice> choices) {
    std::string text;
    for (const Choice& c : choices) {
        if (!text.empty()) text += ", ";
        text += c.name;
    }
    return text;
}

// Matching is exact, including case.
int Pick(std::string_view option, std::string_view value, std::span<const Choice> choices) {
    for (const Choice& c : choices) {
        if (c.name == value) return c.value;
    }
    throw EUsage(FormatText(msg::BadOptionValue, {option, value, Allowed(choices)}));
}

// The whole of `text` as a number from `low` to `high`.
std::optional<unsigned> Number(std::string_view text, unsigned low, unsigned high) {
    unsigned number = 0;
    // from_chars into an unsigned accepts neither a sign nor leading spaces, so "-1", "+4" and "
    // 4" all fail, as does empty text. A value too large for unsigned sets an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The end check rejects trailing text such as "4x".
    if (error != std::errc() || end != text.data() + text.size() || number < low || number > high)
        return std::nullopt;
    return number;
}

int ParseJobs(std::string_view option, std::string_view value) {
    const auto jobs = Number(value, 1, kMaxJobs);
    if (!jobs) throw EUsage(FormatText(msg::BadOptionValue, {option, value, kJobsAllowed}));
    return static_cast<int>(*jobs);
}

TShard ParseShard(std::string_view option, std::string_view value) {
    // The text splits at the first slash, so "2/3/4" fails because its count part is "3/4".
    const auto slash = value.find('/');
    if (slash != std::string_view::npos) {
        const auto count = Number(value.substr(slash + 1), 1, kMaxShards);
        // The count is parsed first because it bounds the index: "3/2" and "0/5" both fail, while
        // "2/5" gives index 2 of 5.
        const auto index = count ? Number(value.substr(0, slash), 1, *count) : std::nullopt;
        if (index) return {*index, *count};
    }
    throw EUsage(FormatText(msg::BadOptionValue, {option, value, kShardAllowed}));
}

std::string_view NonEmpty(std::string_view option, std::string_view value,
                          std::string_view allowed) {
    // Rejects an empty value, such as an option that ends in "=" or an empty next argument.
    if (value.empty()) throw EUsage(FormatText(msg::BadOptionValue, {option, value, allowed}));
    return value;
}

// What --help and a missing value say the option takes.
std::string AllowedValues(TOptionId id) {
    switch (id) {
        case TOptionId::Filter:
            return Allowed(kFilters);
        case TOptionId::Level:
            return Allowed(kLevels);
        case TOptionId::Interlace:
            return Allowed(kInterlaces);
        case TOptionId::Engine:
            return Allowed(kEngines);
        case TOptionId::Jobs:
            return std::string(kJobsAllowed);
        case TOptionId::Shard:
            return std::string(kShardAllowed);
        case TOptionId::OutputDir:
            return std::string(kDirAllowed);
        case TOptionId::FilesFrom:
            return std::string(kFileAllowed);
        default:
            return {};
    }
}

class Parser {
public:
    explicit Parser(std::span<const std::string_view> args) : args_(args) {}

    TCommandLine Run() {
        bool optionsEnded = false;
        for (next_ = 0; next_ < args_.size();) {
            const std::string_view arg = args_[next_++];
            // An argument shorter than two characters, including a lone "-", is taken as a path.
            if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
                line_.Paths.emplace_back(arg);
            } else if (arg == "--") {
                optionsEnded = true;
            } else if (arg.starts_with("--")) {
                Long(arg);
            } else {
                Shorts(arg);
            }
        }
        // The result is moved out and the parser keeps nothing, so Run serves one call.
        return std::move(line_);
    }

private:
    void Long(std::string_view arg) {
        // The name is everything before the first "=". Without an "=", a value-taking option reads
        // its value from the next argument.
        const auto equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const TOptionSpec* option = FindLongOption(name);
        if (!option) throw EUsage(FormatText(msg::UnknownOption, {name, OptionList()}));
        // An option without a value rejects "name=..." even when the text after the "=" is empty.
        if (!option->TakesValue) {
            if (equals != std::string_view::npos)
                throw EUsage(FormatText(msg::OptionTakesNoValue, {name}));
            return Apply(option->Id, name, {});
        }
        Apply(option->Id, name,
              equals != std::string_view::npos ? arg.substr(equals + 1) : Value(*option, name));
    }

    // "-rq", "-j4", "-j 4", "-oDIR".
    void Shorts(std::string_view arg) {
        // Flags in a group are applied one at a time. The first option that takes a value consumes
        // the rest of the group, or the next argument when nothing follows it. Example: "-rj4"
        // applies r, then j with "4".
        for (std::size_t i = 1; i < arg.size(); ++i) {
            // Messages name each letter as "-x".
            const std::string name = std::string("-") + arg[i];
            const TOptionSpec* option = FindShortOption(arg[i]);
            if (!option) throw EUsage(FormatText(msg::UnknownOption, {name, OptionList()}));
            if (!option->TakesValue) {
                Apply(option->Id, name, {});
                continue;
            }
            const std::string_view rest = arg.substr(i + 1);
            return Apply(option->Id, name, rest.empty() ? Value(*option, name) : rest);
        }
    }

    // Advancing next_ keeps the consumed value from being read again as a path or option. A value
    // that starts with "-" is still taken as the value, so "-j -r" passes "-r" to the jobs parser,
    // which rejects it.
    std::string_view Value(const TOptionSpec& option, std::string_view name) {
        if (next_ >= args_.size())
            throw EUsage(FormatText(msg::MissingOptionValue, {name, AllowedValues(option.Id)}));
        return args_[next_++];
    }

    // value is empty for options that take none; only the value-taking cases read it.
    void Apply(TOptionId id, std::string_view name, std::string_view value) {
        using enum TOptionId;
        switch (id) {
            case Filter:
                line_.Options.Filter = static_cast<std::uint8_t>(Pick(name, value, kFilters));
                break;
            case Level:
                line_.Options.CompressLevel = Pick(name, value, kLevels);
                break;
            case Interlace:
                line_.Options.InterlaceType =
                    static_cast<std::uint8_t>(Pick(name, value, kInterlaces));
                break;
            case Engine:
                line_.Options.CompressEngine =
                    static_cast<TCompressEngine>(Pick(name, value, kEngines));
                break;
            case Timestamp:
                line_.Options.AdjustTimeStamp = true;
                break;
            case NoTimestamp:
                line_.Options.AdjustTimeStamp = false;
                break;
            case Recursive:
                line_.Recursive = true;
                break;
            case OutputDir:
                line_.OutputDir = NonEmpty(name, value, kDirAllowed);
                break;
            case Update:
                line_.Update = true;
                break;
            case DryRun:
                line_.DryRun = true;
                break;
            case FilesFrom:
                line_.FilesFrom = NonEmpty(name, value, kFileAllowed);
                break;
            case Null:
                line_.NullSeparated = true;
                break;
            case Shard:
                line_.Shard = ParseShard(name, value);
                break;
            case Jobs:
                line_.Jobs = ParseJobs(name, value);
                break;
            case Verify:
                line_.Verify = true;
                break;
            case Trash:
                line_.Trash = true;
                break;
            case Progress:
                line_.Progress = true;
                break;
            case NoProgress:
                line_.Progress = false;
                break;
            case Quiet:
                line_.Quiet = true;
                break;
            case Help:
                line_.Help = true;
                break;
            case Version:
                line_.Version = true;
                break;
        }
    }

    std::span<const std::string_view> args_;
    std::size_t next_ = 0;
    TCommandLine line_;
};

}  // namespace

TCommandLine ParseCommandLine(std::span<const std::string_view> args) {
    return Parser(args).Run();
}

}  // namespace kelvo
