/*
 * Reads and writes settings files by loading the whole file as lines on every call. ReadLines
 * gives an empty list for a missing file and nullopt for one that exists but cannot be read; reads
 * treat both as empty, while writes refuse the latter. WriteString edits the line list by
 * replacing a key, inserting after the section's last non-blank line, or appending a new section,
 * then writes every line through TReplacingFile. TryParseIniInteger is the integer parser
 * ReadInteger relies on.
 */
#include "platform/ini_file.h"

#include <optional>
#include <vector>

#include "platform/file_stream.h"
#include "platform/replacing_file.h"
#include "platform/system_error_kind.h"

namespace kelvo {

namespace {

// Trims ASCII whitespace at both ends, which also drops the "\r" left on lines of a CRLF file.
std::string_view Trim(std::string_view text) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters fold; any other byte, such as part of a UTF-8 letter, must match
        // exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The section a line opens, if it is a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const auto close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // Takes the text between '[' and the first ']', trimmed, and ignores anything after: "[ Main ]
    // x" gives "Main", and "[]" gives an empty name.
    return Trim(line.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> KeyOf(std::string_view line) {
    // Splits at the first '=', so values may hold '=': "a=b=c" gives key "a" and value "b=c".
    // Lines without '=' are not entries.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return KeyLine{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

// The file's lines; none when it is missing, nullopt when it is there but
// cannot be read.
std::optional<std::vector<std::string>> ReadLines(const std::string& fileName) {
    std::string text;
    try {
        TFileStream in(fileName, fmOpenRead | fmShareDenyNone);
        text.resize(static_cast<std::size_t>(in.Size()));
        in.ReadBuffer(text.data(), text.size());
    } catch (const EStreamError& e) {
        // An error meaning no file lies at the path, because it is missing or a part is not a
        // folder, counts as an empty file; any other error gives nullopt.
        const TSystemErrorKind kind = SystemErrorKind(e.SystemError());
        if (kind == TSystemErrorKind::NotFound || kind == TSystemErrorKind::NotAFolder)
            return std::vector<std::string>();
        return std::nullopt;
    }
    std::vector<std::string> lines;
    // Lines split on '\n' alone and keep any '\r'; "a\nb\n" gives two lines with no empty third,
    // and an empty file gives none.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return lines;
}

bool ParseDigits(std::string_view digits, unsigned base, std::uint64_t limit,
                 std::uint64_t& value) {
    if (digits.empty()) return false;
    value = 0;
    // The limit is checked after every digit, so the value never exceeds 0xFFFFFFFF before the
    // next multiply and cannot overflow 64 bits.
    for (char c : digits) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        value = value * base + digit;
        // There is no sign, space or separator here; one stray character rejects the whole text.
        if (value > limit) return false;
    }
    return true;
}

}  // namespace

EIniFileException::EIniFileException(std::string_view fileName)
    : Exception(FormatText(msg::IniFileWriteError, {fileName})) {}

bool TryParseIniInteger(std::string_view text, std::int32_t& value) {
    std::uint64_t magnitude = 0;
    // Requiring more than two characters sends a bare "0x" to the decimal path, where it fails.
    // Hex wraps into int32 through uint32, so "0xFFFFFFFF" gives -1 and "$80000000" gives
    // -2147483648.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        if (!ParseDigits(text.substr(2), 16, 0xFFFFFFFFu, magnitude)) return false;
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
        return true;
    }
    if (!text.empty() && text[0] == '$') {
        if (!ParseDigits(text.substr(1), 16, 0xFFFFFFFFu, magnitude)) return false;
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
        return true;
    }
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // The limit depends on the sign, so "-2147483648" parses but "2147483648" fails; the negation
    // is done in 64 bits to avoid overflow. "+" alone leaves no digits and fails.
    if (!ParseDigits(text, 10, negative ? 0x80000000u : 0x7FFFFFFFu, magnitude)) return false;
    value = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                               : static_cast<std::int64_t>(magnitude));
    return true;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view def) const {
    bool inSection = false;
    // A file that cannot be read is treated as empty, so reading never throws for it.
    for (const std::string& line : ReadLines(fileName_).value_or(std::vector<std::string>())) {
        if (const auto name = SectionOf(line)) {
            if (inSection) break;  // the first section of that name is the one read
            // Keys before the first section header, or under a header of another name, are never
            // matched.
            inSection = SameName(*name, section);
            continue;
        }
        if (!inSection) continue;
        const auto entry = KeyOf(line);
        if (entry && SameName(entry->key, ident))
            return std::string(entry->value.substr(0, ReadBufferSize - 1));
    }
    return std::string(def);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view ident,
                                   std::int32_t def) const {
    std::int32_t value = 0;
    // The empty default makes a missing key fail to parse, just as a malformed value does, so both
    // give def.
    return TryParseIniInteger(ReadString(section, ident, ""), value) ? value : def;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
    // A value such as "true" is not an integer, so it gives def rather than true.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
    std::optional<std::vector<std::string>> read = ReadLines(fileName_);
    // A file that exists but could not be read is not rewritten, since its content would otherwise
    // be lost.
    if (!read) throw EIniFileException(fileName_);
    std::vector<std::string> lines = std::move(*read);
    const std::string entry = std::string(ident) + '=' + std::string(value);

    // Where the section starts and where its last entry ends.
    std::optional<std::size_t> sectionLine;
    std::size_t insertAt = lines.size();
    bool written = false;
    // Stops at the first replaced key or at the next header after the matching section, so only
    // the first section of that name is edited, the one ReadString reads.
    for (std::size_t i = 0; i < lines.size() && !written; ++i) {
        if (const auto name = SectionOf(lines[i])) {
            if (sectionLine) break;
            if (SameName(*name, section)) {
                sectionLine = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (!sectionLine) continue;
        // Tracks the section's last non-blank line, so a new key goes before any blank lines: for
        // "[a]", "x=1", "", "[b]" it is inserted at index 2.
        if (!Trim(lines[i]).empty()) insertAt = i + 1;
        const auto key = KeyOf(lines[i]);
        if (key && SameName(key->key, ident)) {
            lines[i] = entry;
            written = true;
        }
    }
    if (!written && sectionLine) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
    } else if (!written) {
        // An absent section, or a missing file, appends "[section]" and the entry at the end.
        lines.push_back('[' + std::string(section) + ']');
        lines.push_back(entry);
    }

    try {
        TReplacingFile file(fileName_);
        for (const std::string& line : lines) {
            file.Stream().WriteBuffer(line.data(), line.size());
            // Every line ends with "\n"; untouched lines keep any '\r' they had.
            file.Stream().WriteBuffer("\n", 1);
        }
        // Any Exception from creating, writing or committing becomes EIniFileException naming the
        // file.
        file.Commit();
    } catch (const Exception&) {
        throw EIniFileException(fileName_);
    }
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, std::int32_t value) {
    // std::to_string writes plain decimal, which ReadInteger reads back unchanged.
    WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

}  // namespace kelvo
