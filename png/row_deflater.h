// The PNG row compressor: filters each raw scanline (a fixed PNG filter or an
// adaptive choice scored by a byte histogram) and deflates the filtered rows
// into one zlib stream, handing every full output block to the owner.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>

#include "png/compress_engine.h"
#include "png/engines/deflate_engine.h"

namespace kelvo {

class TSegmentDeflater;
struct TRowDeflater;

// Receives the block in OutBuffer (its first OutSize - ZStream.avail_out bytes);
// 0 continues, anything else ends the current feed or finish with that value.
using TRowOutputEvent = std::int32_t (*)(TRowDeflater& ctx);

// The record the writer embeds: it owns OutBuffer and the deflate engine, the
// owner owns the row buffers and the histogram. Released by RowDeflaterFree or,
// on any other way out, by the destructor. ZStream only keeps the place in
// OutBuffer. Neither copied nor moved: the segment workers point back at it.
struct TRowDeflater {
    void* Owner = nullptr;
    z_stream ZStream{};
    std::uint8_t* OutBuffer = nullptr;
    std::int32_t OutSize = 0;
    TRowOutputEvent OnOutput = nullptr;
    std::int32_t RowSize = 0;  // raw row bytes + 1 for the filter-type byte
    std::uint8_t* CurRow = nullptr;
    std::uint8_t* PrevRow = nullptr;  // all zero before the first row of a pass
    std::int32_t PixelBits = 8;
    std::int32_t FilterMode = 0;  // low byte: 0 adaptive, 1 None .. 5 Paeth, above 5 None
    std::int32_t ImageBits = 8;   // 1, 4, 8 palette or grey; 24, 32 true colour
    std::uint8_t* OutRow = nullptr;
    std::uint8_t* TrialRow = nullptr;
    std::int32_t* Histogram = nullptr;  // 256 counters
    // One of the two is set: the engine writing the whole stream on this
    // thread, or the segments compressed on worker threads.
    std::unique_ptr<TDeflateEngine> Engine;
    bool EngineStarted = false;
    std::unique_ptr<TSegmentDeflater> Segments;

    TRowDeflater();
    TRowDeflater(const TRowDeflater&) = delete;
    TRowDeflater& operator=(const TRowDeflater&) = delete;
    ~TRowDeflater();
};

// Blocks of 32768 bytes unless 0 < size < 262144. Returns 0, or -1 when the
// block or the deflate stream could not be had (later rows then fail). The
// engine writes at the level (-1 to 9) with the library that `engine` picks;
// TCompressEngine::Zlib is the stream a plain zlib deflate writes. With
// threads > 1 the stream is compressed in segments of segmentBytes (0: the
// default) on that many workers: the same filtered bytes, a slightly different
// and slightly longer zlib stream.
std::int32_t RowDeflaterInit(TRowDeflater& ctx, std::int32_t level, std::int32_t size,
                             int threads = 1, std::size_t segmentBytes = 0,
                             TCompressEngine engine = TCompressEngine::Zlib);

// Filters CurRow into OutRow and deflates it. Returns >= 0, a negative zlib
// status, or the non-zero value OnOutput returned.
std::int32_t RowDeflaterWriteRow(TRowDeflater& ctx);

// Deflates count bytes without flushing; results as RowDeflaterWriteRow.
std::int32_t RowDeflaterFeed(TRowDeflater& ctx, const std::uint8_t* data, std::int32_t count);

// Ends the stream, hands over the last block and resets the stream for reuse.
// Returns -1 on an engine failure, otherwise the last value OnOutput returned.
std::int32_t RowDeflaterFinish(TRowDeflater& ctx);

// Releases the block and the engine; harmless when nothing is held.
void RowDeflaterFree(TRowDeflater& ctx) noexcept;

// Leaves the filtered row for CurRow, filter-type byte first, in OutRow.
void SelectRowFilter(TRowDeflater& ctx);

// -1 when the row is to be taken at once, else a score (higher compresses
// better) over all RowSize bytes of the row.
std::int64_t ScoreFilteredRow(TRowDeflater& ctx, const std::uint8_t* row);

}  // namespace kelvo
