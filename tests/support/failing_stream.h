// Memory streams that fail after a given number of bytes, so that every I/O
// error path can be driven from a test.
#pragma once

#include "platform/memory_stream.h"

namespace kelvo::test {

// Accepts `writeLimit` bytes in all; every write past that transfers only what
// still fits (so WriteBuffer raises EWriteError).
class TFailingWriteStream : public TMemoryStream {
public:
    explicit TFailingWriteStream(std::size_t writeLimit) : left_(writeLimit) {}
    std::size_t Write(const void* buffer, std::size_t count) override;

private:
    std::size_t left_;
};

// Holds `data` but delivers at most `readLimit` bytes in all through Read.
// Not a memory stream to its readers: it cannot be read in place.
class TFailingReadStream : public TStream {
public:
    TFailingReadStream(std::vector<unsigned char> data, std::size_t readLimit);
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t) override {}

private:
    std::vector<unsigned char> data_;
    std::size_t left_;
    std::int64_t position_ = 0;
};

}  // namespace kelvo::test
