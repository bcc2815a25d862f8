// A stream over a block of memory. Readers may address the block directly
// (Memory()) instead of copying through Read.
#pragma once

#include <string>
#include <vector>

#include "platform/stream.h"

namespace kelvo {

class TCustomMemoryStream : public TStream {
public:
    std::size_t Read(void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return size_; }

    // The first byte of the block; valid until the stream's size changes.
    unsigned char* Memory() { return memory_; }
    const unsigned char* Memory() const { return memory_; }

protected:
    void SetPointer(unsigned char* memory, std::int64_t size) {
        memory_ = memory;
        size_ = size;
    }
    std::int64_t position_ = 0;
    std::int64_t size_ = 0;

private:
    unsigned char* memory_ = nullptr;
};

class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    std::size_t Write(const void* buffer, std::size_t count) override;
    void SetSize(std::int64_t size) override;
    void Clear() { SetSize(0); }

    void LoadFromStream(TStream& source);
    void LoadFromFile(const std::string& path);
    void SaveToStream(TStream& target);
    void SaveToFile(const std::string& path);

private:
    std::vector<unsigned char> block_;
};

}  // namespace kelvo
