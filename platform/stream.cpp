/*
 * Gives TStream its shared behaviour on top of the virtual primitives: Size by seeking, ReadBuffer
 * and WriteBuffer that raise on short transfers, and CopyFrom, which moves data in chunks through
 * those two.
 */
#include "platform/stream.h"

#include <algorithm>
#include <vector>

#include "platform/exceptions.h"

namespace kelvo {

std::int64_t TStream::Size() {
    // The position is taken first and restored after seeking to the end, so Size leaves the stream
    // where it was.
    const std::int64_t here = Seek(0, TSeekOrigin::soCurrent);
    const std::int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(here, TSeekOrigin::soBeginning);
    return end;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EReadError(LastSystemError());
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError(LastSystemError());
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // Copying goes through one buffer of at most 65536 bytes; a 100000-byte copy moves 65536 and
    // then 34464 bytes, and a short read or write raises from ReadBuffer or WriteBuffer.
    constexpr std::int64_t kChunk = 1 << 16;
    std::vector<unsigned char> chunk(static_cast<std::size_t>(std::min(count, kChunk)));
    std::int64_t left = count;
    while (left > 0) {
        const auto n = static_cast<std::size_t>(std::min(left, kChunk));
        source.ReadBuffer(chunk.data(), n);
        WriteBuffer(chunk.data(), n);
        left -= static_cast<std::int64_t>(n);
    }
    return count;
}

}  // namespace kelvo
