/*
 * Reads a bounded block of a TStream as big-endian values. StartRead fixes DataSize from the
 * stream position and either points straight into a memory stream's bytes or primes an owned
 * buffer. Each read checks Consumed against DataSize before touching data, and EndRead seeks the
 * stream to StartPosition plus Consumed and then unbinds it. A request that would pass the end
 * sets EndOfData, and a zero or negative count sets Aborted; once either flag is set, every later
 * read and skip returns zero or does nothing.
 */
#include "png/custom_read_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/exceptions.h"
#include "platform/memory_stream.h"
#include "platform/stream.h"
#include "png/stream_buffer.h"

namespace kelvo {

namespace {

// StartRead treats a block whose first byte and byte 74 are both zero as beginning with a header
// of this size.
constexpr std::int32_t kMacBinaryHeaderSize = 128;
constexpr std::int32_t kMacBinaryZeroOffset = 74;

}  // namespace

void TZPKCustomReadStream::StartRead(TStream& stream, std::int32_t size) {
    const std::int64_t position = stream.Position();
    Stream = &stream;
    StartPosition = position;
    auto* memory = dynamic_cast<TCustomMemoryStream*>(&stream);
    // Without a size, the block runs to the stream's end; for example, position 100 in a
    // 1,100-byte stream gives 1,000.
    std::int64_t wanted = size > 0 ? size : stream.Size() - position;
    // In place there is no stream read to fail, so the block's end is the data's end.
    if (memory) wanted = std::min(wanted, memory->Size() - position);
    // Clamped to the range 0 to 2^31 - 1 so that every int32 count compared against it fits; a
    // position past the end gives a negative wanted, and so 0.
    DataSize = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(wanted, 0, std::numeric_limits<std::int32_t>::max()));
    Consumed = 0;
    Aborted = false;
    EndOfData = false;
    if (DataSize <= 0) {
        EndOfData = true;
        BufferCount = 0;
        return;
    }
    if (memory) {
        // In place, the whole block is on hand at once, and the memory stream's position stays
        // where it is until EndRead seeks it.
        BufferPos = memory->Memory() + position;
        BufferCount = DataSize;
    } else {
        if (!Buffer) Buffer = AllocateStreamBlock(kStreamBufferSize);
        BufferCount = 0;
        BufferPos = Buffer.get();
    }
    // The buffered path starts empty and is filled here so that the MacBinary test can look at the
    // first bytes.
    if (BufferCount == 0) FillBuffer(0);
    // Only a block longer than the header is tested, so byte 74 lies inside it; the skipped header
    // counts as consumed, so EndRead's seek passes it too.
    if (CheckMacBinary && DataSize > kMacBinaryHeaderSize && BufferPos[0] == 0 &&
        BufferPos[kMacBinaryZeroOffset] == 0) {
        BufferPos += kMacBinaryHeaderSize;
        BufferCount -= kMacBinaryHeaderSize;
        Consumed = kMacBinaryHeaderSize;
    }
}

TStream& TZPKCustomReadStream::BoundStream() {
    // After EndRead there is nothing left to read from.
    if (!Stream) throw EReadError();
    return *Stream;
}

// Reads the lesser of what remains of the block after the kept bytes and the room behind them.
// Example: with DataSize 10, Consumed 7 and keep 2, rest is 1, so one byte lands after the two
// kept ones and BufferCount becomes 3.
void TZPKCustomReadStream::FillBuffer(std::int32_t keep) {
    TStream& stream = BoundStream();
    if (!Buffer) Buffer = AllocateStreamBlock(kStreamBufferSize);
    const std::int64_t rest = std::int64_t{DataSize} - Consumed - keep;
    const std::int32_t room = kStreamBufferSize - keep;
    const auto count = static_cast<std::int32_t>(std::clamp<std::int64_t>(rest, 0, room));
    if (count > 0) stream.ReadBuffer(Buffer.get() + keep, static_cast<std::size_t>(count));
    // When more remains than fits, the buffer is full; otherwise it holds only the block's tail.
    BufferCount = rest > room ? kStreamBufferSize : keep + count;
    BufferPos = Buffer.get();
}

void TZPKCustomReadStream::EndRead() {
    Buffer.reset();
    BufferPos = nullptr;
    BufferCount = 0;
    // Unbound, so that nothing later touches a stream that belonged to this read.
    if (TStream* stream = std::exchange(Stream, nullptr))
        stream->Seek(StartPosition + Consumed, TSeekOrigin::soBeginning);
}

void TZPKCustomReadStream::Take(std::uint8_t* dest, std::int32_t count) {
    std::memcpy(dest, BufferPos, static_cast<std::size_t>(count));
    BufferPos += count;
    Consumed += count;
    BufferCount -= count;
}

std::uint8_t TZPKCustomReadStream::ReadByte() {
    if (EndOfData || Aborted) return 0;
    // Widened to 64 bits so the sum cannot overflow when DataSize is near 2^31 - 1.
    if (std::int64_t{Consumed} + 1 > DataSize) {
        EndOfData = true;
        return 0;
    }
    if (BufferCount == 0) FillBuffer(0);
    const std::uint8_t value = *BufferPos;
    ++BufferPos;
    ++Consumed;
    --BufferCount;
    return value;
}

template <int N>
std::uint32_t TZPKCustomReadStream::ReadBigEndian() {
    if (EndOfData || Aborted) return 0;
    if (std::int64_t{Consumed} + N > DataSize) {
        EndOfData = true;
        return 0;
    }
    if (BufferCount < N) {
        // The bytes on hand move in front of the refill, so a value is read whole.
        if (BufferCount > 0)
            std::memmove(Buffer.get(), BufferPos, static_cast<std::size_t>(BufferCount));
        FillBuffer(BufferCount);
    }
    std::uint32_t value = 0;
    // Most significant byte first: the bytes 0x12 and 0x34 give 0x1234.
    for (int i = 0; i < N; ++i) value = (value << 8) | BufferPos[i];
    BufferPos += N;
    Consumed += N;
    BufferCount -= N;
    return value;
}

std::uint16_t TZPKCustomReadStream::ReadWord() {
    return static_cast<std::uint16_t>(ReadBigEndian<2>());
}

std::uint32_t TZPKCustomReadStream::ReadDWord() {
    return ReadBigEndian<4>();
}

void TZPKCustomReadStream::ReadBuffer(void* Dest, std::int32_t Count) {
    if (EndOfData || Aborted) return;
    if (Count <= 0) {
        Aborted = true;
        return;
    }
    if (std::int64_t{Consumed} + Count > DataSize) {
        EndOfData = true;
        return;
    }
    auto* dest = static_cast<std::uint8_t*>(Dest);
    if (Count <= BufferCount) {
        Take(dest, Count);
        return;
    }
    if (BufferCount > 0) {
        const std::int32_t onHand = BufferCount;
        Take(dest, onHand);
        dest += onHand;
        Count -= onHand;
    }
    // The bytes on hand have all been taken, so the rest comes from the stream.
    BufferCount = 0;
    // All but the last buffer's worth goes straight to the destination; the
    // last goes through the buffer, which stays primed for what follows.
    if (Count >= kStreamBufferSize) {
        // Example: a request for three buffers' worth reads two of them directly into dest and the
        // last through FillBuffer.
        const std::int32_t direct = Count - kStreamBufferSize;
        if (direct > 0) BoundStream().ReadBuffer(dest, static_cast<std::size_t>(direct));
        dest += direct;
        Consumed += direct;
        Count = kStreamBufferSize;
    }
    if (Count > 0) {
        FillBuffer(0);
        Take(dest, Count);
    }
}

void TZPKCustomReadStream::Skip(std::int32_t Count) {
    if (EndOfData || Aborted) return;
    if (std::int64_t{Consumed} + Count > DataSize) {
        EndOfData = true;
        return;
    }
    // A backward skip would leave the buffer; it stops reading like a zero one.
    if (Count <= 0) {
        Aborted = true;
        return;
    }
    if (Count <= BufferCount) {
        BufferPos += Count;
        Consumed += Count;
        BufferCount -= Count;
        return;
    }
    // Only reached when reading through the buffer, because in place every in-range skip fits what
    // is on hand. The stream already stands after the buffered bytes, so it moves only by the
    // remainder.
    BoundStream().Seek(std::int64_t{Count} - BufferCount, TSeekOrigin::soCurrent);
    Consumed += Count;
    BufferCount = 0;
}

void TZPKCustomReadStream::BeginProgressPhase(std::int32_t Mode, std::int32_t Total,
                                              std::int32_t Share) {
    // Mode 0 measures against the whole block, counting from wherever the phase starts.
    if (Mode == 0) {
        Total = DataSize;
        PhaseStart = Consumed;
    }
    OpenProgressPhase(Mode, Total, Share);
}

void TZPKCustomReadStream::StepProgress(std::int32_t Index) {
    if (!InProgressPhase()) return;
    std::int64_t increment = 0;
    if (PhaseMode == 0) {
        // Bytes consumed since the phase began, scaled to ProgressSpan over PhaseTotal; 250 of
        // 1,000 with a span of 100 gives 25.
        increment = (std::int64_t{Consumed} - PhaseStart) * ProgressSpan / PhaseTotal;
    } else {
        // An index at or past the total reports the whole span.
        increment =
            Index >= PhaseTotal ? ProgressSpan : std::int64_t{Index} * ProgressSpan / PhaseTotal;
    }
    ReportProgressStep(increment);
}

}  // namespace kelvo
