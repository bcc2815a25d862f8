/*
 * Inflates an image's zlib data one row at a time. StartInflate allocates the input buffer and the
 * engine. ReadRow fills CurrentRow, pulling input through RefillInput, and unfilters it against
 * PreviousRow. After the last row, FinishStream checks that the stream ends exactly there.
 * ResetInflate restarts the engine for a new stream, and EndInflate releases everything.
 */
#include "png/row_inflater.h"

#include <new>

#include "png/row_unfilter.h"

namespace kelvo {

std::int32_t TRowInflater::StartInflate() {
    // A second start first releases the previous buffer and engine.
    if (InputBuffer) EndInflate();
    InputBuffer.reset(new (std::nothrow) std::uint8_t[kInputBufferSize]);
    if (!InputBuffer) return -1;
    NextIn = InputBuffer.get();
    AvailIn = 0;
    InputBufferSize = kInputBufferSize;
    Engine = MakeInflateEngine(Library);
    if (!Engine || Engine->Start() != 0) return -1;
    return 0;
}

std::int32_t TRowInflater::ReadRow() {
    if (!Engine) return -1;
    TEngineIo io;
    io.out = CurrentRow;
    io.outLeft = static_cast<std::size_t>(RowLength);
    while (io.outLeft > 0) {
        // Input is asked for only when none is buffered and the engine holds no pending output, so
        // output already decoded is handed out first.
        if (AvailIn == 0 && !Engine->HoldsOutput()) {
            const std::int32_t refill = RefillInput ? RefillInput(*this) : -1;
            if (refill != 0) return refill;
        }
        io.in = NextIn;
        io.inLeft = AvailIn;
        const std::size_t outBefore = io.outLeft;
        const std::int32_t status = Engine->Inflate(io);
        const bool moved = io.inLeft != AvailIn || io.outLeft != outBefore;
        NextIn = io.in;
        AvailIn = static_cast<std::uint32_t>(io.inLeft);
        if (status < 0) return status;
        // The compressed data ended before the image did.
        if (status == TInflateEngine::kStreamEnd && io.outLeft > 0) return -1;
        // Input and room on both sides, yet nothing taken or given.
        if (!moved) return -1;
    }
    // Once the row is complete, filter-type byte first, it is unfiltered.
    return UnfilterRow();
}

std::int32_t TRowInflater::FinishStream() {
    if (!Engine) return -1;
    std::uint8_t spare = 0;
    for (;;) {
        TEngineIo io;
        io.in = NextIn;
        io.inLeft = AvailIn;
        io.out = &spare;
        // A one-byte window: any byte produced means the data holds more than the image.
        io.outLeft = 1;
        const std::int32_t status = Engine->Inflate(io);
        NextIn = io.in;
        AvailIn = static_cast<std::uint32_t>(io.inLeft);
        if (io.outLeft == 0) return -1;  // more bytes than the image holds
        if (status == TInflateEngine::kStreamEnd) return AvailIn == 0 ? 0 : -1;
        // The bits already taken in may finish the stream; only then is more
        // input asked for.
        if (status < 0 && status != kEngineStuck) return status;
        if (AvailIn != 0) return -1;
        const std::int32_t refill = RefillInput ? RefillInput(*this) : -1;
        // A positive refill result still fails here, because the stream has not ended.
        if (refill != 0) return refill < 0 ? refill : -1;
    }
}

std::int32_t TRowInflater::UnfilterRow() {
    // Bytes per whole pixel, at least 1: 48-bit pixels give 6, 4-bit pixels 1.
    const std::size_t bpp = PixelBits >= 8 ? static_cast<std::size_t>(PixelBits + 7) / 8 : 1;
    // PreviousRow is laid out like CurrentRow, filter byte first, so both skip that byte. An
    // unknown filter type fails the row.
    const bool known = kelvo::UnfilterRow(CurrentRow[0], CurrentRow + 1, PreviousRow + 1,
                                          static_cast<std::size_t>(RowLength - 1), bpp);
    return known ? 0 : -1;
}

void TRowInflater::ResetInflate() {
    if (Engine) Engine->Start();
    // Buffered input is dropped, but the buffer itself is kept for the next stream.
    NextIn = InputBuffer.get();
    AvailIn = 0;
}

void TRowInflater::EndInflate() noexcept {
    InputBuffer.reset();
    InputBufferSize = 0;
    Engine.reset();
}

}  // namespace kelvo
