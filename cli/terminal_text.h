// Names as a terminal shows them. A file name may hold control characters that
// a terminal would act on (move the cursor, recolour or retitle the window,
// clear the screen); on a terminal they are shown escaped, as "\x1b", while
// output to a file or pipe keeps every byte.
#pragma once

#include <iostream>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

namespace kelvo {

// C0 controls and DEL as "\xNN", the C1 controls of UTF-8 as "\uNNNN".
std::string TerminalText(std::string_view text);

// Writes through to `target` as TerminalText shows it, but for a line feed
// that ends a write: lines are written whole, so that one is a line's end,
// and one inside a write belongs to a name.
class TTerminalTextBuffer : public std::streambuf {
public:
    explicit TTerminalTextBuffer(std::streambuf& target) : target_(target) {}

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    std::streambuf& target_;
};

// std::cout and std::cerr through a TTerminalTextBuffer each where it shows on
// a terminal, for as long as it lives.
class TTerminalStreams {
public:
    TTerminalStreams();
    ~TTerminalStreams();
    TTerminalStreams(const TTerminalStreams&) = delete;
    TTerminalStreams& operator=(const TTerminalStreams&) = delete;

    // The streams as they were, for text that is no name: what draws on the
    // terminal on purpose, and lines written many at once (the help).
    std::ostream& RawOutput() { return rawOutput_; }
    std::ostream& RawError() { return rawError_; }

private:
    struct Swap {
        explicit Swap(std::ostream& stream);
        ~Swap();
        std::ostream& stream;
        std::streambuf* original;
        TTerminalTextBuffer buffer;
    };
    std::ostream rawOutput_;
    std::ostream rawError_;
    std::optional<Swap> out_;
    std::optional<Swap> err_;
};

}  // namespace kelvo
