/*
 * Checks that TSegmentDeflater, fed through Write in uneven pieces and closed with Finish, hands a
 * sink bytes that plain zlib inflates as one stream. The output must be identical whether one or
 * several workers run. It must begin with the header a plain deflate at that level writes, and
 * stay close in size to one deflate when repeats cross segment borders. A sink that refuses or
 * throws ends the stream with its verdict or exception, and the same deflater must then write a
 * fresh, whole stream.
 */
#include "png/engines/segment_deflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "tests/png/engines/deflate_choices.h"
#include "tests/png/engines/deflate_test_data.h"

namespace kelvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

using test::Inflate;
using test::Mixed;

// Collects every accepted byte. Once failAt is set, calls count up and each call from number
// failAt on fails, returning 7, or throwing when raise is set; with failAt at -1, calls is never
// counted.
struct Collector {
    Bytes bytes;
    int calls = 0;
    int failAt = -1;  // from this call on: refuse, or throw
    bool raise = false;

    TSegmentDeflater::Sink Sink() {
        return [this](const std::uint8_t* data, std::size_t size) -> std::int32_t {
            if (failAt >= 0 && calls++ >= failAt) {
                if (raise) throw std::runtime_error("disk full");
                return 7;
            }
            bytes.insert(bytes.end(), data, data + size);
            return 0;
        };
    }
};

// Writes data in uneven pieces, as rows arrive, and finishes.
std::int32_t Deflate(TSegmentDeflater& deflater, const Bytes& data) {
    // Piece sizes run 1, 4, 13, 40, 121 and so on, staying below 10,008, so both tiny and large
    // writes occur; any nonzero verdict stops writing and is returned without Finish.
    std::size_t at = 0, piece = 1;
    while (at < data.size()) {
        const std::size_t take = std::min(piece, data.size() - at);
        if (const std::int32_t verdict = deflater.Write(data.data() + at, take); verdict != 0)
            return verdict;
        at += take;
        piece = piece * 3 % 10007 + 1;
    }
    return deflater.Finish();
}

TEST(SegmentDeflater, JoinedSegmentsAreOneZlibStreamWhateverTheWorkers) {
    const Bytes inputs[] = {{}, {1, 2, 3, 4, 5}, Mixed(300000, 5)};
    for (const int level : {-1, 0, 1, 9}) {
        for (const std::size_t segment : {std::size_t{1000}, std::size_t{40000}}) {
            for (const Bytes& input : inputs) {
                SCOPED_TRACE(testing::Message() << "level " << level << " segment " << segment
                                                << " input " << input.size());
                Bytes first;
                for (const int threads : {1, 3}) {
                    Collector out;
                    TSegmentDeflater deflater(level, threads, out.Sink(), segment);
                    ASSERT_EQ(Deflate(deflater, input), 0);
                    EXPECT_EQ(Inflate(out.bytes, input.size()), input);
                    // The one-worker output is the reference the three-worker run must equal byte
                    // for byte.
                    if (threads == 1) first = out.bytes;
                    EXPECT_EQ(out.bytes, first);
                }
                // The header a plain deflate at this level starts with.
                Bytes plain(compressBound(1));
                uLongf size = static_cast<uLongf>(plain.size());
                // One input byte suffices, since only the two header bytes are compared.
                ASSERT_EQ(compress2(plain.data(), &size, inputs[1].data(), 1, level), Z_OK);
                EXPECT_EQ(Bytes(first.begin(), first.begin() + 2),
                          Bytes(plain.begin(), plain.begin() + 2));
            }
        }
    }
}

// Every engine's segments join into one stream, the same for any number of workers.
TEST(SegmentDeflater, EveryEnginesSegmentsJoinIntoOneStream) {
    const Bytes input = Mixed(300000, 6);
    for (const test::NamedChoice& named : test::AllDeflateChoices()) {
        SCOPED_TRACE(named.name);
        Bytes first;
        for (const int threads : {1, 2}) {
            Collector out;
            TSegmentDeflater deflater(6, threads, out.Sink(), 40000, named.choice);
            ASSERT_EQ(Deflate(deflater, input), 0);
            EXPECT_EQ(Inflate(out.bytes, input.size()), input);
            if (threads == 1) first = out.bytes;
            EXPECT_EQ(out.bytes, first);
        }
    }
}

// Each segment is primed with the window before it: repeats across a border
// still become matches, so the stream is hardly longer than one deflate's.
TEST(SegmentDeflater, SegmentsSeeTheWindowBeforeThem) {
    const Bytes block = Mixed(20000, 9);
    Bytes input;
    for (int i = 0; i < 30; ++i) input.insert(input.end(), block.begin(), block.end());
    Bytes plain(compressBound(static_cast<uLong>(input.size())));
    uLongf plainSize = static_cast<uLongf>(plain.size());
    ASSERT_EQ(
        compress2(plain.data(), &plainSize, input.data(), static_cast<uLong>(input.size()), 6),
        Z_OK);

    Collector out;
    TSegmentDeflater deflater(6, 2, out.Sink(), 16384);
    ASSERT_EQ(Deflate(deflater, input), 0);
    EXPECT_EQ(Inflate(out.bytes, input.size()), input);
    // 600,000 bytes in 16,384-byte segments give 37 segments here, so the stream may exceed plain
    // zlib's by at most 592 bytes.
    const std::size_t segments = input.size() / 16384 + 1;
    EXPECT_LE(out.bytes.size(), plainSize + segments * 16);
}

TEST(SegmentDeflater, RefusedOrFailedOutputDropsTheStreamAndTheNextStartsAfresh) {
    const Bytes input = Mixed(200000, 3);
    const struct {
        const char* name;
        int failAt;
        bool raise;
    } cases[] = {
        {"header refused", 0, false}, {"third piece refused", 2, false}, {"sink throws", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Collector out;
        out.failAt = c.failAt;
        out.raise = c.raise;
        // Failing at call 0 refuses the header, at call 2 the third piece, and the throwing case
        // fails from the second call on; 7 is the sink's own verdict, passed out unchanged.
        TSegmentDeflater deflater(6, 2, out.Sink(), 10000);
        if (c.raise) {
            EXPECT_THROW(Deflate(deflater, input), std::runtime_error);
        } else {
            EXPECT_EQ(Deflate(deflater, input), 7);
        }
        // Clearing the collector and its fail point shows that the next stream starts from nothing
        // left by the dropped one.
        out.failAt = -1;
        out.bytes.clear();
        const Bytes next = Mixed(50000, 4);
        ASSERT_EQ(Deflate(deflater, next), 0);
        EXPECT_EQ(Inflate(out.bytes, next.size()), next);
    }
}

}  // namespace
}  // namespace kelvo
