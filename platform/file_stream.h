// A stream over a regular file. On Windows the share modes are the system's
// own. Elsewhere they are met with advisory flock locks: a file opened to read
// with writing denied takes a shared lock, a file opened or created for writing
// takes an exclusive one.
#pragma once

#include <cstdint>
#include <string>

#include "platform/stream.h"

namespace kelvo {

inline constexpr unsigned fmOpenRead = 0x0000;
inline constexpr unsigned fmOpenWrite = 0x0001;
inline constexpr unsigned fmOpenReadWrite = 0x0002;
inline constexpr unsigned fmShareExclusive = 0x0010;
inline constexpr unsigned fmShareDenyWrite = 0x0020;
inline constexpr unsigned fmShareDenyRead = 0x0030;
inline constexpr unsigned fmShareDenyNone = 0x0040;
inline constexpr unsigned fmCreate = 0xFF00;

class TFileStream : public TStream {
public:
    // Raises EFCreateError (fmCreate) or EFOpenError with the path; a folder,
    // pipe, device or socket fails at once.
    TFileStream(const std::string& path, unsigned mode);
    // Takes over a file already open for reading and writing (a descriptor, or
    // a HANDLE on Windows), with the lock or share mode it was opened with;
    // `path` names it in messages.
    TFileStream(std::intptr_t handle, const std::string& path);
    ~TFileStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size) override;
    int LastSystemError() const override { return lastError_; }

    // Puts what was written on the disk itself; returns 0 or the system's error.
    int FlushToDisk();

    const std::string& FileName() const { return path_; }
    std::intptr_t SystemHandle() const { return handle_; }

private:
    std::string path_;
    std::intptr_t handle_ = -1;  // the file descriptor, or the Windows HANDLE
    int lastError_ = 0;
};

}  // namespace kelvo
