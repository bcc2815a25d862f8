/*
 * Turns the bytes of a --files-from list into names. After a UTF-16 mark the rest is decoded to
 * UTF-8, a UTF-8 mark is dropped, and the text is then split at the separator. ReadNameFile joins
 * this to ReadListFile and raises EUsage on a read error. ListedNameProblem checks each name on
 * its own.
 */
#include "cli/name_list.h"

#include <cstdint>

#include "cli/command_line.h"
#include "cli/list_file.h"
#include "platform/system_error_text.h"

namespace kelvo {

namespace {

// Windows names are UTF-16 at the system: only UTF-8 text converts to them.
#ifdef _WIN32
constexpr bool kNamesAreText = true;
#else
// On other systems names are bytes, so no name is refused for its encoding.
constexpr bool kNamesAreText = false;
#endif

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

// Encodes one code point as 1 to 4 UTF-8 bytes, chosen by its range. For example, U+00E9 is below
// 0x800 and gives 0xC3 0xA9.
void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 after its mark as UTF-8; a lone surrogate, which no UTF-8 name can
// hold, becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool littleEndian) {
    // Returns the 16-bit unit at byte i, in the byte order chosen by the mark.
    const auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto lo = static_cast<unsigned char>(bytes[i + (littleEndian ? 0 : 1)]);
        const auto hi = static_cast<unsigned char>(bytes[i + (littleEndian ? 1 : 0)]);
        return static_cast<std::uint32_t>(hi << 8 | lo);
    };
    std::string out;
    // A trailing odd byte is dropped, since each unit needs two bytes.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t c = unit(i);
        // A high surrogate followed by a low one forms one code point. For example, D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms,
// no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view text) {
    // Each lead byte sets the sequence length and its payload bits. 0xC0, 0xC1 and bytes from 0xF5
    // up can never start a valid sequence, so they are refused at once.
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t c = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if (byte >= 0xC2 && byte < 0xE0) {
            length = 2, c = byte & 0x1F;
        } else if (byte >= 0xE0 && byte < 0xF0) {
            length = 3, c = byte & 0x0F;
        } else if (byte >= 0xF0 && byte < 0xF5) {
            length = 4, c = byte & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = c << 6 | (next & 0x3F);
        }
        // The smallest code point each length may carry. For example, E0 80 80 decodes to 0, which
        // is below 0x800, so it is refused as overlong.
        const std::uint32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
        i += length;
    }
    return true;
}

}  // namespace

std::vector<std::string> ReadNames(std::string_view text, char separator) {
    std::string decoded;
    // UTF-16 is checked first. A UTF-8 mark is only removed, and the rest stays as bytes.
    if (text.starts_with(kUtf16LittleMark) || text.starts_with(kUtf16BigMark)) {
        decoded = Utf16ToUtf8(text.substr(2), text.starts_with(kUtf16LittleMark));
        // From here text views decoded, which lives until the function returns.
        text = decoded;
    } else if (text.starts_with(kUtf8Mark)) {
        text.remove_prefix(kUtf8Mark.size());
    }
    std::vector<std::string> names;
    while (!text.empty()) {
        const std::size_t end = text.find(separator);
        std::string_view name = text.substr(0, end);
        // Without a separator the rest is one last name; with one, the separator is consumed as
        // well.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Windows tools end lines with CR LF.
        if (separator == '\n' && name.ends_with('\r')) name.remove_suffix(1);
        // Empty names, from doubled separators or blank lines, are skipped.
        if (!name.empty()) names.emplace_back(name);
    }
    return names;
}

std::vector<std::string> ReadNameFile(const std::string& source, char separator) {
    std::string bytes;
    // The system's reason is appended to the message in full-width parentheses.
    if (const int error = ReadListFile(source, bytes); error != 0) {
        throw EUsage(FormatText(msg::NameFileUnreadable, {source}) + "（" + SystemErrorText(error) +
                     "）");
    }
    return ReadNames(bytes, separator);
}

std::string ListedNameProblem(std::string_view name) {
    // A NUL byte would cut the name short at any system call, so it is refused on every system.
    if (name.find('\0') != std::string_view::npos) return std::string(msg::NameHasNul);
    if (kNamesAreText && !IsUtf8(name)) return std::string(msg::NameNotUtf8);
    return {};
}

}  // namespace kelvo
