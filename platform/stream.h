// Byte streams: the abstract TStream with position, size and seeking, and
// ReadBuffer/WriteBuffer that raise on short transfers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvo {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Transfer up to `count` bytes; return how many were transferred.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    // Returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size();
    virtual void SetSize(std::int64_t size) = 0;
    // The system's error of the last short read or write, 0 when none is known.
    virtual int LastSystemError() const { return 0; }

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

    // Raise EReadError / EWriteError when fewer than `count` bytes move.
    void ReadBuffer(void* buffer, std::size_t count);
    void WriteBuffer(const void* buffer, std::size_t count);

    // Copies `count` bytes from `source` (all of it from position 0 when count is 0).
    std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

}  // namespace kelvo
