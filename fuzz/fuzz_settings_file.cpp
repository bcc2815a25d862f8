// Fuzz target for the settings file: any bytes as the file. Reading never
// fails and gives each value as the settings encoding reads its text (checked
// against a plain reading of the same text); writing the options back keeps
// every line it does not set, and they then read back as written. The window
// placement's section is read the same way, its values kept to what a window
// can take.
#include <unistd.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/form_placement_values.h"
#include "core/option_settings.h"
#include "fuzz/fuzz_input.h"
#include "platform/ini_file.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Hexadecimal after "0x", "0X" (with more than two characters) or "$", else
// decimal with an optional sign; 32 bits, hexadecimal taken as unsigned.
std::optional<std::int32_t> PlainInteger(std::string_view text) {
    int base = 10;
    bool negative = false;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (!text.empty() && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (base == 16) {
        if (value > 0xFFFFFFFFu) return std::nullopt;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    if (value > (negative ? 0x80000000u : 0x7FFFFFFFu)) return std::nullopt;
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value)
                                              : static_cast<std::int64_t>(value));
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// One key: its text as read, then its value.
// A value outside [lowest, highest] reads as the default, as one that is no number.
void CheckKey(const kelvo::TIniFile& ini, std::string_view section, std::string_view key, int def,
              int read, std::int32_t lowest = INT32_MIN, std::int32_t highest = INT32_MAX) {
    const std::string text = ini.ReadString(section, key, "\x01");
    Check(text.size() < kelvo::TIniFile::ReadBufferSize);
    Check(text.empty() || (!IsBlank(text.front()) && !IsBlank(text.back())));
    std::optional<std::int32_t> plain = text == "\x01" ? std::nullopt : PlainInteger(text);
    if (plain && (*plain < lowest || *plain > highest)) plain.reset();
    Check(read == plain.value_or(def));
}

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool IsOptionKeyLine(std::string_view line) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    std::string key;
    for (char c : line.substr(0, equals))
        if (!IsBlank(c)) key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return key == "filter" || key == "compresslevel" || key == "interlacetype" ||
           key == "adjusttimestamp";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("kelvo-fuzz-settings-" + std::to_string(::getpid()) + ".ini");
    // The first bytes choose the options written back; all of them are the file.
    kelvo::fuzz::TFuzzInput in(data, size);
    kelvo::TOptionSettings written;
    written.Filter = static_cast<int>(in.Byte() % 8) - 1;
    written.CompressLevel = static_cast<int>(in.Byte() % 5) - 1;
    written.InterlaceType = static_cast<int>(in.Byte() % 3);
    written.AdjustTimeStamp = in.Bit();
    const std::string before(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(before.data(), static_cast<std::streamsize>(before.size()));
    }

    kelvo::TIniFile ini(path.string());
    kelvo::TOptionSettings read;
    try {
        read = kelvo::ReadOptionSettings(ini);
    } catch (...) {
        std::abort();  // reading never fails
    }
    using namespace kelvo::settings;
    CheckKey(ini, OptionSection, Filter.Name, Filter.Default, read.Filter);
    CheckKey(ini, OptionSection, CompressLevel.Name, CompressLevel.Default, read.CompressLevel);
    CheckKey(ini, OptionSection, InterlaceType.Name, InterlaceType.Default, read.InterlaceType);
    const int timeStamp = ini.ReadInteger(OptionSection, AdjustTimeStamp.Name, 1);
    CheckKey(ini, OptionSection, AdjustTimeStamp.Name, AdjustTimeStamp.Default, timeStamp);
    Check(read.AdjustTimeStamp == (timeStamp != 0));

    // The window's placement, each value defaulting to the form's current one.
    const kelvo::TFormPlacement current{false, 11, 22, 333, 444};
    kelvo::TFormPlacement placement;
    try {
        placement = kelvo::ReadPlacement(ini, DesktopSection, current);
    } catch (...) {
        std::abort();
    }
    // Edges and sizes a window system can take (16 bits); others keep the form's.
    CheckKey(ini, DesktopSection, Top, current.Top, placement.Top, -32768, 32767);
    CheckKey(ini, DesktopSection, Left, current.Left, placement.Left, -32768, 32767);
    CheckKey(ini, DesktopSection, Width, current.Width, placement.Width, 1, 32767);
    CheckKey(ini, DesktopSection, Height, current.Height, placement.Height, 1, 32767);
    const int maximized = ini.ReadInteger(DesktopSection, Maximized, 0);
    CheckKey(ini, DesktopSection, Maximized, 0, maximized);
    Check(placement.Maximized == (maximized != 0));

    kelvo::WriteOptionSettings(ini, written);
    Check(kelvo::ReadOptionSettings(ini) == written);

    // The old lines are all there, in order; the only others are the keys
    // written, in place of an old line or added, and a section line.
    const std::vector<std::string> old = Lines(before);
    const std::vector<std::string> now = Lines(ReadAll(path));
    std::size_t i = 0;
    for (const std::string& line : now) {
        if (i < old.size() && line == old[i]) {
            ++i;
        } else if (IsOptionKeyLine(line)) {
            if (i < old.size() && IsOptionKeyLine(old[i])) ++i;  // replaced
        } else {
            Check(line == "[" + std::string(OptionSection) + "]");
        }
    }
    Check(i == old.size());
    std::filesystem::remove(path);
    return 0;
}
