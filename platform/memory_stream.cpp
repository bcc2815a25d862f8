/*
 * Implements memory streams. TCustomMemoryStream reads and seeks over a block set through
 * SetPointer, while TMemoryStream owns that block in a vector and re-points the base after every
 * resize. The position may lie past the end; reads there return nothing, and a write there grows
 * the block first. Loading and saving copy the whole content through another stream or a
 * TFileStream.
 */
#include "platform/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/exceptions.h"
#include "platform/file_stream.h"

namespace kelvo {

std::size_t TCustomMemoryStream::Read(void* buffer, std::size_t count) {
    // A position at or past the end reads zero bytes.
    if (position_ >= size_) return 0;
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - position_));
    std::memcpy(buffer, memory_ + position_, n);
    position_ += static_cast<std::int64_t>(n);
    return n;
}

std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    std::int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent) base = position_;
    if (origin == TSeekOrigin::soEnd) base = size_;
    const std::int64_t target = base + offset;
    // A negative target is ignored and the position kept; a target past the end is accepted.
    if (target >= 0) position_ = target;
    return position_;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0) return 0;
    const std::int64_t end = position_ + static_cast<std::int64_t>(count);
    // A write past the end grows the block first; the vector's resize zero-fills any gap between
    // the old size and the position.
    if (end > size_) SetSize(end);
    std::memcpy(Memory() + position_, buffer, count);
    position_ = end;
    return count;
}

void TMemoryStream::SetSize(std::int64_t size) {
    if (size < 0) size = 0;
    try {
        if (static_cast<std::size_t>(size) > block_.capacity()) {
            // Grow geometrically so that many small writes stay linear.
            block_.reserve(std::max(static_cast<std::size_t>(size), block_.capacity() * 2));
        }
        block_.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    // Reserving or resizing may move the data, so the base pointer is reset after every change and
    // earlier Memory() pointers become stale.
    SetPointer(block_.data(), size);
    if (position_ > size) position_ = size;
}

void TMemoryStream::LoadFromStream(TStream& source) {
    // Reading always starts from the source's beginning, whatever its position was.
    source.SetPosition(0);
    const std::int64_t count = source.Size();
    SetSize(count);
    if (count != 0) source.ReadBuffer(Memory(), static_cast<std::size_t>(count));
    position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& path) {
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& target) {
    if (size_ != 0) target.WriteBuffer(Memory(), static_cast<std::size_t>(size_));
}

void TMemoryStream::SaveToFile(const std::string& path) {
    TFileStream file(path, fmCreate);
    SaveToStream(file);
}

}  // namespace kelvo
