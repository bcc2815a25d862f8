// The command line of kelvo-convert: options and their values, checked, and the
// file and folder arguments in the order given.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/convert_options.h"
#include "platform/exceptions.h"

namespace kelvo {

struct TCommandLine {
    TConvertOptions Options;  // the options dialog's defaults unless given
    bool Recursive = false;
    int Jobs = 0;  // 0: one per processor
    bool Verify = false;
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
    "不明なオプションです: %s（使えるオプション: --filter, --level, --interlace, --timestamp, "
    "--no-timestamp, -r/--recursive, -j/--jobs, --verify, -q/--quiet, -h/--help, --version）";
inline constexpr std::string_view BadOptionValue = "%s の値 '%s' は使えません（使える値: %s）";
inline constexpr std::string_view MissingOptionValue = "%s には値が必要です（使える値: %s）";
inline constexpr std::string_view OptionTakesNoValue = "%s は値をとりません";
}  // namespace msg

}  // namespace kelvo
