/*
 * Two test streams that cut I/O short. The write stream hands bytes to TMemoryStream until a
 * running budget is spent, then reports short writes. The read stream keeps its own copy of the
 * data and its own position, and stops delivering once its budget is spent.
 */
#include "tests/support/failing_stream.h"

#include <algorithm>
#include <cstring>

namespace kelvo::test {

std::size_t TFailingWriteStream::Write(const void* buffer, std::size_t count) {
    const std::size_t n = std::min(count, left_);
    left_ -= n;
    // Once the budget is spent, the base stream is not called and 0 is returned.
    return n == 0 ? 0 : TMemoryStream::Write(buffer, n);
}

TFailingReadStream::TFailingReadStream(std::vector<unsigned char> data, std::size_t readLimit)
    : data_(std::move(data)), left_(readLimit) {}

std::size_t TFailingReadStream::Read(void* buffer, std::size_t count) {
    const auto size = static_cast<std::int64_t>(data_.size());
    if (position_ >= size) return 0;
    std::size_t n = std::min<std::size_t>(count, static_cast<std::size_t>(size - position_));
    n = std::min(n, left_);
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += static_cast<std::int64_t>(n);
    left_ -= n;
    return n;
}

std::int64_t TFailingReadStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    std::int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent) base = position_;
    if (origin == TSeekOrigin::soEnd) base = static_cast<std::int64_t>(data_.size());
    // A target before the start leaves the position unchanged; a target past the end is kept, and
    // Read then returns 0.
    if (base + offset >= 0) position_ = base + offset;
    return position_;
}

}  // namespace kelvo::test
