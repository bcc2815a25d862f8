/*
 * Builds the platform exceptions' messages, filling path placeholders in the fixed texts while the
 * system error travels beside the message.
 */
#include "platform/exceptions.h"

namespace kelvo {

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 32);
    auto next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A lone percent sign at the end is copied as it is.
        const bool placeholder = pattern[i] == '%' && i + 1 < pattern.size() &&
                                 (pattern[i + 1] == 's' || pattern[i + 1] == 'd');
        // Placeholders beyond the arguments stay as written and surplus arguments are dropped: "%s
        // to %s" with {"x"} gives "x to %s".
        if (placeholder && next != args.end()) {
            out += *next++;
            // Skips the letter after the percent sign.
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

EReadError::EReadError(int systemError) : EStreamError(std::string(msg::ReadError), systemError) {}
EWriteError::EWriteError(int systemError)
    : EStreamError(std::string(msg::WriteError), systemError) {}
EFOpenError::EFOpenError(std::string_view path, int systemError)
    : EStreamError(FormatText(msg::FOpenError, {path}), systemError) {}
EFCreateError::EFCreateError(std::string_view path, int systemError)
    : EStreamError(FormatText(msg::FCreateError, {path}), systemError) {}
EOutOfMemory::EOutOfMemory() : Exception(std::string(msg::OutOfMemory)) {}

}  // namespace kelvo
