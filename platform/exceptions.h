// Exceptions of the platform layer: one base carrying the message text, and the
// platform's error classes with the program's (Japanese) messages.
#pragma once

#include <cerrno>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kelvo {

// Replaces each "%s" and "%d" of `pattern`, in order, by the next argument.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args);

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;
};

// A stream failure; the system's error behind it, when one is known, is kept
// apart from the message so that the message stays the program's own.
class EStreamError : public Exception {
public:
    explicit EStreamError(std::string message, int systemError = 0)
        : Exception(std::move(message)), systemError_(systemError) {}
    // The system's error code (errno, or GetLastError on Windows),
    // kNotRegularFile, kForeignLink, or 0 when none is known.
    int SystemError() const noexcept { return systemError_; }

private:
    int systemError_;
};

// Our own code beside the system's: the path names a pipe, device or socket.
inline constexpr int kNotRegularFile = -1;
// And: the path leads through a symbolic link that another user put in a
// folder everyone may write, which the system's own rule would not follow.
inline constexpr int kForeignLink = -2;

// The system's code for a folder where a file was wanted.
#ifdef _WIN32
inline constexpr int kErrorIsFolder = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED
#else
inline constexpr int kErrorIsFolder = EISDIR;
#endif

class EReadError : public EStreamError {
public:
    explicit EReadError(int systemError = 0);
};

class EWriteError : public EStreamError {
public:
    explicit EWriteError(int systemError = 0);
};

class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(std::string_view path, int systemError = 0);
};

class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(std::string_view path, int systemError = 0);
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory();
};

class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class EInvalidGraphicOperation : public Exception {
public:
    using Exception::Exception;
};

// The message texts, for callers and tests that must name them exactly.
namespace msg {
inline constexpr std::string_view ReadError = "ストリームからの読み込みエラー";
inline constexpr std::string_view WriteError = "ストリームへの書き込みエラー";
inline constexpr std::string_view FOpenError = "ファイル %s は開けません";
inline constexpr std::string_view FCreateError = "ファイル %s を作成できません";
inline constexpr std::string_view OutOfMemory = "メモリが不足しています";
inline constexpr std::string_view AssignError = "%s を %s に代入することはできません";
}  // namespace msg

}  // namespace kelvo
