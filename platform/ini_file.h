// TIniFile: a settings file of "[section]" lines and "key=value" lines below
// them. Sections and keys match without regard to ASCII case; values are read
// trimmed through a buffer of 2048 characters. Each call reads or rewrites the
// whole file; a write creates the file, keeps every other section and key, and
// replaces the file through a temporary one so that it is never left half written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/exceptions.h"

namespace kelvo {

// A settings file that could not be written; carries its path.
class EIniFileException : public Exception {
public:
    explicit EIniFileException(std::string_view fileName);
};

class TIniFile {
public:
    // Longest value read back (the buffer less its terminating zero).
    static constexpr std::size_t ReadBufferSize = 2048;

    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

    const std::string& FileName() const { return fileName_; }

    // Reading never fails: a missing file, section or key gives `def`.
    std::string ReadString(std::string_view section, std::string_view ident,
                           std::string_view def) const;
    // Decimal with an optional sign; "0x"/"0X" (with digits after it) or "$"
    // hexadecimal. Anything else, an empty value included, gives `def`.
    std::int32_t ReadInteger(std::string_view section, std::string_view ident,
                             std::int32_t def) const;
    // Read as an integer defaulting to 1 or 0; any non-zero value is true.
    bool ReadBool(std::string_view section, std::string_view ident, bool def) const;

    // Raise EIniFileException when the file cannot be written.
    void WriteString(std::string_view section, std::string_view ident, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view ident, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view ident, bool value);

private:
    std::string fileName_;
};

// The integer encoding of settings values, for callers that parse text alike.
bool TryParseIniInteger(std::string_view text, std::int32_t& value);

namespace msg {
inline constexpr std::string_view IniFileWriteError = "%s に書き込めません";
}  // namespace msg

}  // namespace kelvo
