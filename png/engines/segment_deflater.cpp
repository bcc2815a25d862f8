/*
 * Compresses one zlib stream on several threads. Write cuts the input into segments of
 * segmentBytes_. Submit primes each segment with the 32 KiB before it as a dictionary and queues
 * it for the workers. HandOverFront passes finished segments to the sink in the order they were
 * submitted, with the zlib header before the first and the combined Adler-32 trailer after the
 * last. Every segment but the last is sync-flushed, so the raw pieces join into one deflate
 * stream. inFlight_, current_, tail_ and the checksum belong to the calling thread; pending_ and
 * each done flag are shared with the workers under mutex_.
 */
#include "png/engines/segment_deflater.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "png/engines/zlib_wrapper.h"

namespace kelvo {

namespace {

constexpr std::size_t kWindowBytes = 32768;

}  // namespace

// One slice of input and its result, held both in inFlight_ and, until a worker takes it, in
// pending_.
struct TSegmentDeflater::Segment {
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> dictionary;
    bool last = false;
    // Set by the worker before done.
    std::vector<std::uint8_t> output;
    std::size_t inputSize = 0;
    unsigned long adler = 1;
    std::int32_t status = 0;
    bool done = false;  // guarded by the owner's mutex

    void Compress(TDeflateEngine* engine) noexcept;
};

void TSegmentDeflater::Segment::Compress(TDeflateEngine* engine) noexcept {
    inputSize = input.size();
    // This segment's own Adler-32, started from adler32's initial value. HandOverFront combines
    // these in order, using inputSize as the length.
    adler = adler32_z(adler32_z(0, Z_NULL, 0), input.data(), input.size());
    if (engine == nullptr) {
        status = kEngineOutOfMemory;
        return;
    }
    // Any failure to start is reported as out of memory.
    if (engine->Start(false, dictionary.data(), dictionary.size()) != 0) {
        status = kEngineOutOfMemory;
        return;
    }
    try {
        // Room for a little expansion and the closing empty block; grown when short.
        output.resize(input.size() + input.size() / 8 + 64);
        TEngineIo io{input.data(), input.size(), nullptr, 0};
        const TDeflateFlush flush = last ? TDeflateFlush::Finish : TDeflateFlush::Sync;
        std::size_t produced = 0;
        for (;;) {
            io.out = output.data() + produced;
            io.outLeft = output.size() - produced;
            const std::int32_t result = engine->Deflate(io, flush);
            // produced counts from the start of the buffer, so it stays right after a resize moves
            // output.
            produced = output.size() - io.outLeft;
            if (result < 0) {
                status = result;
                return;
            }
            if (result == TDeflateEngine::kDone) break;
            output.resize(output.size() * 2);
        }
        output.resize(produced);
    } catch (const std::bad_alloc&) {
        status = kEngineOutOfMemory;
        return;
    }
    // Input and dictionary are released once compressed, so a finished segment waiting its turn
    // holds only its output.
    std::vector<std::uint8_t>().swap(input);
    std::vector<std::uint8_t>().swap(dictionary);
}

// Without a choice, zlib is used at the same level. threads is at least 1 and segmentBytes is
// clamped to between 1 byte and 1 GiB. Workers start on the first queued segment.
TSegmentDeflater::TSegmentDeflater(std::int32_t level, int threads, Sink sink,
                                   std::size_t segmentBytes, std::optional<TDeflateChoice> choice)
    : level_(level),
      choice_(choice ? *choice : TDeflateChoice{TDeflateLibrary::Zlib, level}),
      threads_(std::max(threads, 1)),
      sink_(std::move(sink)),
      segmentBytes_(std::clamp<std::size_t>(segmentBytes, 1, std::size_t{1} << 30)) {}

// Once stopping_ is set, workers exit at their next wake even with segments still queued; join
// waits for any segment a worker is in the middle of compressing.
TSegmentDeflater::~TSegmentDeflater() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

std::int32_t TSegmentDeflater::Write(const std::uint8_t* data, std::size_t size) {
    try {
        while (size > 0) {
            if (!current_) {
                current_ = std::make_shared<Segment>();
                current_->input.reserve(segmentBytes_);
            }
            std::vector<std::uint8_t>& input = current_->input;
            // With 1 MiB segments and 1,000,000 bytes held, a 100,000-byte Write takes 48,576,
            // submits that segment, then starts a new one with the other 51,424.
            const std::size_t take = std::min(size, segmentBytes_ - input.size());
            input.insert(input.end(), data, data + take);
            data += take;
            size -= take;
            if (input.size() == segmentBytes_) {
                if (const std::int32_t verdict = Submit(false); verdict != 0) return verdict;
            }
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return Fail(kEngineOutOfMemory);
    } catch (...) {
        Fail(kEngineUnusable);  // the sink threw: what was handed over is no stream any more
        throw;
    }
}

// Submits what remains as the last segment, possibly empty, then drains inFlight_ in order; a
// return of 0 means the trailer has reached the sink.
std::int32_t TSegmentDeflater::Finish() {
    try {
        if (const std::int32_t verdict = Submit(true); verdict != 0) return verdict;
        while (!inFlight_.empty()) {
            if (const std::int32_t verdict = HandOverFront(); verdict != 0) return verdict;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return Fail(kEngineOutOfMemory);
    } catch (...) {
        Fail(kEngineUnusable);
        throw;
    }
}

std::int32_t TSegmentDeflater::Submit(bool last) {
    // When current_ is empty an empty segment is made, so Finish always closes the stream.
    std::shared_ptr<Segment> segment = current_ ? std::move(current_) : std::make_shared<Segment>();
    current_.reset();
    segment->last = last;
    // The dictionary is copied before tail_ takes in the end of this segment.
    segment->dictionary = tail_;
    const std::vector<std::uint8_t>& input = segment->input;
    // tail_ keeps the last 32 KiB of all input so far: after four 10 KiB segments it holds the
    // last 2 KiB of the first and all of the other three.
    const auto kept = static_cast<std::ptrdiff_t>(std::min(input.size(), kWindowBytes));
    tail_.insert(tail_.end(), input.end() - kept, input.end());
    if (tail_.size() > kWindowBytes)
        tail_.erase(tail_.begin(), tail_.end() - static_cast<std::ptrdiff_t>(kWindowBytes));

    // A stream of one segment gains nothing from a worker.
    if (last && inFlight_.empty()) {
        // When nothing is in flight, the last segment is compressed on this thread with engine_,
        // made once and kept, and is handed over at once.
        if (!engine_) engine_ = MakeDeflateEngine(choice_);
        segment->Compress(engine_.get());
        segment->done = true;
        inFlight_.push_back(std::move(segment));
        return HandOverFront();
    }
    StartWorkers();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(segment);
    }
    work_.notify_one();
    inFlight_.push_back(std::move(segment));

    // Hand over what is ready, and wait when too much is waiting: the memory
    // held stays a few segments whatever the picture's size.
    const std::size_t limit = 2 * static_cast<std::size_t>(threads_);
    while (!inFlight_.empty()) {
        bool ready;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // done is read under the mutex because workers set it under the same mutex.
            ready = inFlight_.front()->done;
        }
        if (!ready && inFlight_.size() <= limit) break;
        if (const std::int32_t verdict = HandOverFront(); verdict != 0) return verdict;
    }
    return 0;
}

// Waits for the oldest segment and sends it. The header goes out just before the first segment's
// output. The last segment also sends the trailer and resets the header flag, checksum and window
// for a next stream.
std::int32_t TSegmentDeflater::HandOverFront() {
    std::shared_ptr<Segment> segment = inFlight_.front();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return segment->done; });
    }
    inFlight_.pop_front();
    // A failed segment fails the whole stream, and nothing after it is sent.
    if (segment->status != 0) return Fail(segment->status);

    if (!headerSent_) {
        const auto header = ZlibHeader(level_);
        if (const std::int32_t verdict = sink_(header.data(), header.size()); verdict != 0)
            return Fail(verdict);
        headerSent_ = true;
    }
    if (const std::int32_t verdict = sink_(segment->output.data(), segment->output.size());
        verdict != 0)
        return Fail(verdict);
    // adler_ starts at 1, the Adler-32 of nothing, so combining in order gives the checksum of all
    // input.
    adler_ = adler32_combine(adler_, segment->adler, static_cast<z_off_t>(segment->inputSize));
    if (segment->last) {
        const auto trailer = ZlibTrailer(static_cast<std::uint32_t>(adler_));
        if (const std::int32_t verdict = sink_(trailer.data(), trailer.size()); verdict != 0)
            return Fail(verdict);
        headerSent_ = false;
        adler_ = 1;
        tail_.clear();
    }
    return 0;
}

// Drops queued and unsent segments and all stream state, so the next Write begins a new stream. It
// returns status so callers can return Fail(x) directly.
std::int32_t TSegmentDeflater::Fail(std::int32_t status) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.clear();
    }
    // Segments a worker still holds finish into nothing.
    inFlight_.clear();
    current_.reset();
    tail_.clear();
    headerSent_ = false;
    adler_ = 1;
    return status;
}

// Starts workers up to threads_. If thread creation fails before any worker exists, this becomes
// bad_alloc, which Write and Finish report as kEngineOutOfMemory.
void TSegmentDeflater::StartWorkers() {
    while (static_cast<int>(workers_.size()) < threads_) {
        try {
            workers_.emplace_back(&TSegmentDeflater::Work, this);
        } catch (const std::system_error&) {
            if (workers_.empty()) throw std::bad_alloc();
            break;  // fewer workers still finish the stream
        }
    }
}

void TSegmentDeflater::Work() {
    // Each worker keeps its engine from segment to segment.
    const std::unique_ptr<TDeflateEngine> engine = MakeDeflateEngine(choice_);
    for (;;) {
        std::shared_ptr<Segment> segment;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            work_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
            // stopping_ wins over queued work, so segments still queued at destruction are never
            // compressed.
            if (stopping_) return;
            segment = std::move(pending_.front());
            pending_.pop_front();
        }
        segment->Compress(engine.get());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // done is set under the mutex so that HandOverFront's wait cannot miss the notify.
            segment->done = true;
        }
        done_.notify_all();
    }
}

}  // namespace kelvo
