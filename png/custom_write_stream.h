// TZPKCustomWriteStream: a buffered big-endian writer over a TStream. Large
// blocks bypass the buffer; the buffer never holds more than 65,535 bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "png/stream_progress.h"

namespace kelvo {

class TStream;

class TZPKCustomWriteStream : public TZPKStreamProgress {
public:
    TZPKCustomWriteStream();
    TZPKCustomWriteStream(const TZPKCustomWriteStream&) = delete;
    TZPKCustomWriteStream& operator=(const TZPKCustomWriteStream&) = delete;

    // Binds the stream and empties the buffer; Aborted stays as it is.
    void StartWrite(TStream& stream);
    // Nothing is written while Aborted; a count of 0 or less sets it.
    void WriteBuffer(const void* Source, std::int32_t Count);
    void WriteDWord(std::uint32_t Value);
    // Hands the waiting bytes to the stream, also while Aborted.
    void FlushBuffer();

    // Progress is always measured by the index passed to StepProgress.
    void BeginProgressPhase(std::int32_t Mode, std::int32_t Total, std::int32_t Share);
    void StepProgress(std::int32_t Index);

    // Blocks of this many bytes or more go straight to the stream.
    static constexpr std::int32_t kDirectWriteSize = 65520;

protected:
    std::int32_t BufferCount = 0;            // bytes waiting in Buffer
    std::unique_ptr<std::uint8_t[]> Buffer;  // kStreamBufferSize bytes
    std::uint8_t* BufferPos = nullptr;       // next free byte of Buffer
    TStream* Stream = nullptr;               // not owned
};

}  // namespace kelvo
