#include "cli/command_line.h"

#include <array>
#include <charconv>
#include <optional>
#include <span>

namespace kelvo {

namespace {

struct Choice {
    std::string_view name;
    int value;
};

constexpr Choice kFilters[] = {{"just", 0}, {"none", 1}, {"sub", 2},
                               {"up", 3},   {"avg", 4},  {"paeth", 5}};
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
constexpr int kMaxJobs = 1024;

std::string Allowed(std::span<const Choice> choices) {
    std::string text;
    for (const Choice& c : choices) {
        if (!text.empty()) text += ", ";
        text += c.name;
    }
    return text;
}

int Pick(std::string_view option, std::string_view value, std::span<const Choice> choices) {
    for (const Choice& c : choices) {
        if (c.name == value) return c.value;
    }
    throw EUsage(FormatText(msg::BadOptionValue, {option, value, Allowed(choices)}));
}

int ParseJobs(std::string_view option, std::string_view value) {
    int jobs = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
    if (error != std::errc() || end != value.data() + value.size() || jobs < 1 || jobs > kMaxJobs) {
        throw EUsage(FormatText(msg::BadOptionValue, {option, value, kJobsAllowed}));
    }
    return jobs;
}

class Parser {
public:
    explicit Parser(std::span<const std::string_view> args) : args_(args) {}

    TCommandLine Run() {
        bool optionsEnded = false;
        for (next_ = 0; next_ < args_.size();) {
            const std::string_view arg = args_[next_++];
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
        return std::move(line_);
    }

private:
    void Long(std::string_view arg) {
        const auto equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        std::optional<std::string_view> inlineValue;
        if (equals != std::string_view::npos) inlineValue = arg.substr(equals + 1);

        const auto flag = [&](bool& target, bool value) {
            if (inlineValue) throw EUsage(FormatText(msg::OptionTakesNoValue, {name}));
            target = value;
        };
        const auto value = [&](std::string_view allowed) {
            return inlineValue ? *inlineValue : Value(name, allowed);
        };

        if (name == "--filter") {
            line_.Options.Filter =
                static_cast<std::uint8_t>(Pick(name, value(Allowed(kFilters)), kFilters));
        } else if (name == "--level") {
            line_.Options.CompressLevel = Pick(name, value(Allowed(kLevels)), kLevels);
        } else if (name == "--interlace") {
            line_.Options.InterlaceType =
                static_cast<std::uint8_t>(Pick(name, value(Allowed(kInterlaces)), kInterlaces));
        } else if (name == "--engine") {
            line_.Options.CompressEngine =
                static_cast<TCompressEngine>(Pick(name, value(Allowed(kEngines)), kEngines));
        } else if (name == "--jobs") {
            line_.Jobs = ParseJobs(name, value(kJobsAllowed));
        } else if (name == "--timestamp") {
            flag(line_.Options.AdjustTimeStamp, true);
        } else if (name == "--no-timestamp") {
            flag(line_.Options.AdjustTimeStamp, false);
        } else if (name == "--recursive") {
            flag(line_.Recursive, true);
        } else if (name == "--verify") {
            flag(line_.Verify, true);
        } else if (name == "--quiet") {
            flag(line_.Quiet, true);
        } else if (name == "--help") {
            flag(line_.Help, true);
        } else if (name == "--version") {
            flag(line_.Version, true);
        } else {
            throw EUsage(FormatText(msg::UnknownOption, {name}));
        }
    }

    // "-rq", "-j4", "-j 4".
    void Shorts(std::string_view arg) {
        for (std::size_t i = 1; i < arg.size(); ++i) {
            switch (arg[i]) {
                case 'r':
                    line_.Recursive = true;
                    break;
                case 'q':
                    line_.Quiet = true;
                    break;
                case 'h':
                    line_.Help = true;
                    break;
                case 'j': {
                    const std::string_view rest = arg.substr(i + 1);
                    line_.Jobs = ParseJobs("-j", rest.empty() ? Value("-j", kJobsAllowed) : rest);
                    return;
                }
                default:
                    throw EUsage(FormatText(msg::UnknownOption, {std::string("-") + arg[i]}));
            }
        }
    }

    std::string_view Value(std::string_view option, std::string_view allowed) {
        if (next_ >= args_.size())
            throw EUsage(FormatText(msg::MissingOptionValue, {option, allowed}));
        return args_[next_++];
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
