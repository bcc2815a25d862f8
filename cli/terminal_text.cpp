/*
 * Escapes control characters for a terminal, and installs a streambuf that does so on std::cout
 * and std::cerr while they show on one. The raw streams are built on the original buffers first,
 * so they still reach the terminal unchanged.
 */
#include "cli/terminal_text.h"

#include "cli/terminal.h"

namespace kelvo {

namespace {

constexpr char kHex[] = "0123456789abcdef";

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

}  // namespace

std::string TerminalText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A 0 past the end makes a final lone 0xC2 pass through unchanged.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (IsControl(c)) {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 0xF];
        } else if (c == 0xC2 && next >= 0x80 && next < 0xA0) {
            shown += "\\u00";
            shown += kHex[next >> 4];
            shown += kHex[next & 0xF];
            ++i;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

TTerminalTextBuffer::int_type TTerminalTextBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char one = traits_type::to_char_type(c);
    // A single character goes through xsputn, so a line feed from std::endl on its own counts as a
    // line's end.
    return xsputn(&one, 1) == 1 ? c : traits_type::eof();
}

std::streamsize TTerminalTextBuffer::xsputn(const char* text, std::streamsize count) {
    if (count <= 0) return 0;
    std::string_view written(text, static_cast<std::size_t>(count));
    const bool lineEnd = written.ends_with('\n');
    if (lineEnd) written.remove_suffix(1);
    std::string shown = TerminalText(written);
    if (lineEnd) shown += '\n';
    const auto size = static_cast<std::streamsize>(shown.size());
    // Success reports the caller's count, not the longer escaped size, so the stream sees
    // everything as written.
    return target_.sputn(shown.data(), size) == size ? count : 0;
}

int TTerminalTextBuffer::sync() {
    return target_.pubsync();
}

TTerminalStreams::Swap::Swap(std::ostream& stream_)
    : stream(stream_), original(stream_.rdbuf()), buffer(*original) {
    stream.rdbuf(&buffer);
}

TTerminalStreams::Swap::~Swap() {
    stream.flush();
    stream.rdbuf(original);
}

TTerminalStreams::TTerminalStreams() : rawOutput_(std::cout.rdbuf()), rawError_(std::cerr.rdbuf()) {
    if (StandardOutputShowsOnTerminal()) out_.emplace(std::cout);
    if (StandardErrorShowsOnTerminal()) err_.emplace(std::cerr);
}

TTerminalStreams::~TTerminalStreams() = default;

}  // namespace kelvo
