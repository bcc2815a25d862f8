// Standard output and error on Windows. On a console, text is written as UTF-16
// through WriteConsoleW, so Japanese lines and names outside the code page
// show whatever the console's code page is; redirected to a file or pipe, the
// UTF-8 bytes go out as they are, with LF line ends as on every system.
#pragma once

#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>

namespace kelvo {

class TConsoleStreamBuf final : public std::streambuf {
public:
    explicit TConsoleStreamBuf(HANDLE handle);
    ~TConsoleStreamBuf() override;
    TConsoleStreamBuf(const TConsoleStreamBuf&) = delete;
    TConsoleStreamBuf& operator=(const TConsoleStreamBuf&) = delete;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    bool Flush();

    HANDLE handle_;
    bool console_;
    std::string pending_;
};

// Puts std::cout and std::cerr on the standard handles while it lives.
class TConsoleStreams {
public:
    TConsoleStreams();
    ~TConsoleStreams();
    TConsoleStreams(const TConsoleStreams&) = delete;
    TConsoleStreams& operator=(const TConsoleStreams&) = delete;

private:
    TConsoleStreamBuf out_;
    TConsoleStreamBuf err_;
    std::streambuf* previousOut_;
    std::streambuf* previousErr_;
};

}  // namespace kelvo
