/*
 * Buffers big-endian writes to a bound TStream. Small blocks and DWords collect in an owned
 * buffer, which FlushBuffer hands on whenever the next item would reach its size. Blocks of
 * kDirectWriteSize bytes or more first flush what is waiting, then go straight to the stream.
 * StartWrite must come before any flush that has bytes to send, or an EWriteError is thrown.
 */
#include "png/custom_write_stream.h"

#include <cstring>

#include "platform/exceptions.h"
#include "platform/stream.h"
#include "png/stream_buffer.h"

namespace kelvo {

TZPKCustomWriteStream::TZPKCustomWriteStream()
    : Buffer(AllocateStreamBlock(kStreamBufferSize)), BufferPos(Buffer.get()) {}

void TZPKCustomWriteStream::StartWrite(TStream& stream) {
    Stream = &stream;
    BufferPos = Buffer.get();
    BufferCount = 0;
}

void TZPKCustomWriteStream::WriteBuffer(const void* Source, std::int32_t Count) {
    if (Aborted) return;
    // A negative count is as meaningless as an empty one and stops writing too.
    if (Count <= 0) {
        Aborted = true;
        return;
    }
    if (Count < kDirectWriteSize) {
        // Flushing when the sum reaches the buffer size, not only when it exceeds it, keeps the
        // copy below from running past the buffer's end.
        if (BufferCount + Count >= kStreamBufferSize) FlushBuffer();
        std::memcpy(BufferPos, Source, static_cast<std::size_t>(Count));
        BufferPos += Count;
        BufferCount += Count;
        return;
    }
    // The waiting bytes go out first, so the stream receives everything in the order it was
    // written.
    FlushBuffer();
    if (!Stream) throw EWriteError();
    Stream->WriteBuffer(Source, static_cast<std::size_t>(Count));
}

void TZPKCustomWriteStream::WriteDWord(std::uint32_t Value) {
    if (Aborted) return;
    // The same rule as for small blocks: four bytes only go in while they leave the buffer short
    // of full.
    if (BufferCount + 4 >= kStreamBufferSize) FlushBuffer();
    BufferPos[0] = static_cast<std::uint8_t>(Value >> 24);
    BufferPos[1] = static_cast<std::uint8_t>(Value >> 16);
    BufferPos[2] = static_cast<std::uint8_t>(Value >> 8);
    BufferPos[3] = static_cast<std::uint8_t>(Value);
    BufferPos += 4;
    BufferCount += 4;
}

void TZPKCustomWriteStream::FlushBuffer() {
    if (BufferCount == 0) return;
    // Bytes written before StartWrite have nowhere to go.
    if (!Stream) throw EWriteError();
    Stream->WriteBuffer(Buffer.get(), static_cast<std::size_t>(BufferCount));
    BufferCount = 0;
    BufferPos = Buffer.get();
}

void TZPKCustomWriteStream::BeginProgressPhase(std::int32_t, std::int32_t Total,
                                               std::int32_t Share) {
    OpenProgressPhase(1, Total, Share);
}

void TZPKCustomWriteStream::StepProgress(std::int32_t Index) {
    if (!InProgressPhase()) return;
    // Example: index 30 of a total of 120 with a span of 200 reports 50.
    ReportProgressStep(std::int64_t{Index} * ProgressSpan / PhaseTotal);
}

}  // namespace kelvo
