// The command line of kelvo-convert: options and their values, checked, and the
// file and folder arguments in the order given.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/convert_options.h"
#include "platform/exceptions.h"

namespace kelvo {

// One of N shares of the file list, K counted from 1; N = 1 is the whole list.
struct TShard {
    unsigned Index = 1;
    unsigned Count = 1;
};

struct TCommandLine {
    TConvertOptions Options;  // the options dialog's defaults unless given
    bool Recursive = false;
    std::string OutputDir;  // empty: beside each bitmap
    bool Update = false;
    bool DryRun = false;
    std::string FilesFrom;  // empty: none; "-": standard input
    bool NullSeparated = false;
    TShard Shard;
    int Jobs = 0;  // 0: one per processor
    bool Verify = false;
    bool Trash = false;
    std::optional<bool> Progress;  // unset: on a terminal unless quiet
    bool Quiet = false;
    bool Help = false;
    bool Version = false;
    std::vector<std::string> Paths;
};

// A command line that cannot be used; the message names the option and what it allows.
class EUsage : public Exception {
public:
    using Exception::Exception;
};

// `args` without the program's name. Raises EUsage.
TCommandLine ParseCommandLine(std::span<const std::string_view> args);

namespace msg {
inline constexpr std::string_view UnknownOption =
    "不明なオプションです: %s（使えるオプション: %s）";
inline constexpr std::string_view BadOptionValue = "%s の値 '%s' は使えません（使える値: %s）";
inline constexpr std::string_view MissingOptionValue = "%s には値が必要です（使える値: %s）";
inline constexpr std::string_view OptionTakesNoValue = "%s は値をとりません";
}  // namespace msg

}  // namespace kelvo
