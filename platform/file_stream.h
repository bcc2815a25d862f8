// A stream over a file. Share modes are met with advisory flock locks: a file
// opened to read with writing denied takes a shared lock, a file opened or
// created for writing takes an exclusive one.
#pragma once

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
    // Raises EFCreateError (fmCreate) or EFOpenError with the path.
    TFileStream(const std::string& path, unsigned mode);
    ~TFileStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size) override;
    int LastSystemError() const override { return lastError_; }

    const std::string& FileName() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
    int lastError_ = 0;
};

}  // namespace kelvo
