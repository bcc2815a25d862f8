// The PNG reader's row inflater: inflates one image row at a time from a zlib
// stream that runs through any number of IDAT chunks, and unfilters it. Owns
// its input buffer and its inflate engine; the destructor releases both.
#pragma once

#include <cstdint>
#include <memory>

#include "png/engines/inflate_choice.h"

namespace kelvo {

struct TRowInflater;

// Puts more compressed bytes into InputBuffer (NextIn and AvailIn set);
// 0 on success, anything else ends the row with that value.
using TRefillEvent = std::int32_t (*)(TRowInflater& inflater);

struct TRowInflater {
    // The size of the input buffer, and of the largest refill.
    static constexpr std::int32_t kInputBufferSize = 32768;

    void* Owner = nullptr;
    TInflateLibrary Library = kDefaultInflate;  // takes effect at StartInflate
    std::unique_ptr<TInflateEngine> Engine;
    const std::uint8_t* NextIn = nullptr;
    std::uint32_t AvailIn = 0;
    std::unique_ptr<std::uint8_t[]> InputBuffer;
    std::int32_t InputBufferSize = 0;  // kInputBufferSize while the buffer exists
    TRefillEvent RefillInput = nullptr;
    std::int32_t RowLength = 0;           // filter-type byte included
    std::uint8_t* CurrentRow = nullptr;   // filter-type byte, then the data
    std::uint8_t* PreviousRow = nullptr;  // same layout, already unfiltered
    std::int32_t PixelBits = 8;

    TRowInflater() = default;
    TRowInflater(const TRowInflater&) = delete;
    TRowInflater& operator=(const TRowInflater&) = delete;
    ~TRowInflater() { EndInflate(); }

    // Allocates the input buffer and starts the engine on a zlib stream
    // (header expected, 15-bit window); a running one is ended first. 0, or
    // -1 on failure.
    std::int32_t StartInflate();
    // Inflates RowLength bytes into CurrentRow and unfilters them against
    // PreviousRow. 0, or negative when the data fails or ends first.
    std::int32_t ReadRow();
    // Reads the stream on to its end after the last row: 0 when it ends, its
    // check value right, with no inflated byte and no input left over; else
    // negative.
    std::int32_t FinishStream();
    // 0, or -1 for a filter type above 4.
    std::int32_t UnfilterRow();
    void ResetInflate();
    // Harmless when nothing is held.
    void EndInflate() noexcept;
};

}  // namespace kelvo
