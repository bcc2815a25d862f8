// TZPKCustomReadStream: a bounded, buffered big-endian reader over a TStream.
// Over-reads set EndOfData instead of raising; memory streams are read in place.
#pragma once

#include <cstdint>
#include <memory>

#include "png/stream_progress.h"

namespace kelvo {

class TStream;

class TZPKCustomReadStream : public TZPKStreamProgress {
public:
    TZPKCustomReadStream() = default;
    TZPKCustomReadStream(const TZPKCustomReadStream&) = delete;
    TZPKCustomReadStream& operator=(const TZPKCustomReadStream&) = delete;

    // Begins reading at the stream's position; `size` ≤ 0 means up to its end.
    // A memory stream's block is read in place and its position stays put.
    void StartRead(TStream& stream, std::int32_t size);
    // Frees the buffer and leaves the stream just after the consumed bytes.
    void EndRead();

    // 0 after an over-read or while stopped; multi-byte values big-endian.
    std::uint8_t ReadByte();
    std::uint16_t ReadWord();
    std::uint32_t ReadDWord();
    // Copies `count` bytes, or nothing at all when they would pass the end.
    void ReadBuffer(void* Dest, std::int32_t Count);
    void Skip(std::int32_t Count);

    // Mode 0 measures the phase in bytes consumed (`total` is unused), any
    // other mode by the index passed to StepProgress.
    void BeginProgressPhase(std::int32_t Mode, std::int32_t Total, std::int32_t Share);
    void StepProgress(std::int32_t Index);

    // Set when a request would pass DataSize; reads and skips then do nothing.
    bool EndOfData = false;
    // Whether StartRead passes over a 128-byte MacBinary header.
    bool CheckMacBinary = false;

protected:
    // Refills the buffer behind the `keep` (0 to 3) bytes already moved to its start.
    void FillBuffer(std::int32_t keep);

    std::int32_t PhaseStart = 0;  // Consumed when a byte-measured phase began
    // Bytes that may be read from StartPosition: clamped to 2^31 - 1, and for a
    // memory stream to what its block holds.
    std::int32_t DataSize = 0;
    std::int32_t Consumed = 0;  // bytes delivered or skipped since StartRead
    const std::uint8_t* BufferPos = nullptr;
    std::unique_ptr<std::uint8_t[]> Buffer;  // kStreamBufferSize bytes, or none
    std::int32_t BufferCount = 0;            // bytes available at BufferPos
    std::int64_t StartPosition = 0;          // a stream position, so 64-bit
    TStream* Stream = nullptr;               // not owned; released by EndRead

private:
    TStream& BoundStream();
    template <int N>
    std::uint32_t ReadBigEndian();
    void Take(std::uint8_t* dest, std::int32_t count);
};

}  // namespace kelvo
