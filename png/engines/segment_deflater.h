// One zlib stream compressed in segments on worker threads. Each segment is a
// raw deflate primed with the 32 KiB before it and closed on a byte boundary,
// so the joined segments are one ordinary zlib stream, a few bytes per segment
// longer than a single deflate's. The output does not depend on scheduling:
// segment borders fall at fixed byte counts.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "png/engines/deflate_choice.h"

namespace kelvo {

class TSegmentDeflater {
public:
    // Takes the compressed stream piece by piece, in order; non-zero stops.
    using Sink = std::function<std::int32_t(const std::uint8_t* data, std::size_t size)>;

    static constexpr std::size_t kDefaultSegmentBytes = 256 * 1024;

    // level as deflateInit takes it, for the stream's header; the segments are
    // written by the engine `choice` names (zlib at the level by default).
    // threads >= 1 workers, started on first need.
    TSegmentDeflater(std::int32_t level, int threads, Sink sink,
                     std::size_t segmentBytes = kDefaultSegmentBytes,
                     std::optional<TDeflateChoice> choice = std::nullopt);
    // Stops and joins the workers; segments not yet handed over are dropped.
    ~TSegmentDeflater();

    TSegmentDeflater(const TSegmentDeflater&) = delete;
    TSegmentDeflater& operator=(const TSegmentDeflater&) = delete;

    // Each returns 0, a TEngineFailure, or the sink's non-zero verdict;
    // after a failure the stream is dropped and the next Write starts a new one.
    std::int32_t Write(const std::uint8_t* data, std::size_t size);
    // Hands over the rest of the stream, its end included, and makes ready for the next.
    std::int32_t Finish();

private:
    struct Segment;

    std::int32_t Submit(bool last);
    std::int32_t HandOverFront();  // waits for the oldest segment
    std::int32_t Fail(std::int32_t status);
    void StartWorkers();
    void Work();

    const std::int32_t level_;
    const TDeflateChoice choice_;
    const int threads_;
    const Sink sink_;
    const std::size_t segmentBytes_;

    std::unique_ptr<TDeflateEngine> engine_;  // for a stream of one segment
    std::shared_ptr<Segment> current_;        // filling on the caller's thread
    std::vector<std::uint8_t> tail_;          // the last 32 KiB submitted: the next dictionary
    std::deque<std::shared_ptr<Segment>> inFlight_;  // submitted, in stream order
    bool headerSent_ = false;
    unsigned long adler_ = 1;

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<std::shared_ptr<Segment>> pending_;  // waiting for a worker
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace kelvo
