/*
 * Tests a writer that collects small writes in a buffer and passes them to a bound TStream in
 * batches. RecordingStream logs the size of every Write it receives. Queue fills the writer's
 * buffer in 1000-byte pieces, each small enough to be buffered. TestWriter exposes BufferCount and
 * logs progress reports. The cases fix when a block is buffered or written straight through, when
 * waiting bytes are flushed first, how empty or negative counts stop writing, how stream errors
 * surface, and how progress is measured.
 */
#include "png/custom_write_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/memory_stream.h"
#include "tests/support/expect_message.h"
#include "tests/support/failing_stream.h"

namespace kelvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes count upward from first and wrap at 256 because they are uint8_t: 77, 78, and on to
// 255, then 0.
Bytes Counting(std::size_t size, std::uint8_t first) {
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// Records the size of every write it receives.
class RecordingStream : public TMemoryStream {
public:
    // Logs the count before delegating, so a write that fails is still recorded.
    std::size_t Write(const void* buffer, std::size_t count) override {
        writes.push_back(count);
        return TMemoryStream::Write(buffer, count);
    }
    Bytes Contents() const { return Bytes(Memory(), Memory() + size_); }
    std::vector<std::size_t> writes;
};

// Puts `bytes` in the writer's buffer in pieces small enough to be buffered.
template <class Writer>
void Queue(Writer& writer, const Bytes& bytes) {
    // The 1000-byte pieces stay well under the pass-through size, so queuing leaves the stream
    // untouched, as the ASSERT after each Queue confirms.
    for (std::size_t at = 0; at < bytes.size(); at += 1000) {
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(1000, bytes.size() - at));
        writer.WriteBuffer(bytes.data() + at, n);
    }
}

class TestWriter : public TZPKCustomWriteStream {
public:
    using TZPKCustomWriteStream::BufferCount;
    std::vector<std::int32_t> reports;

protected:
    bool Progress(std::int32_t Percent) override {
        reports.push_back(Percent);
        return false;
    }
};

// A block of 65,520 bytes or more first flushes any waiting bytes, then goes out in one direct
// write. A smaller block is appended when the total stays at or below 65,535; otherwise the
// waiting bytes are flushed first. So 16 + 65,519 = 65,535 stays buffered, while 17 + 65,519 =
// 65,536 flushes the 17 first.
TEST(CustomWriteStream, BlocksBelow65520BytesAreBufferedLargerOnesGoStraightThrough) {
    struct Case {
        std::int32_t waiting;
        std::int32_t count;
        std::vector<std::size_t> writes;  // during the block write
        std::int32_t waitingAfter;
    };
    const Case cases[] = {
        {0, 65'519, {}, 65'519},         {0, 65'520, {65'520}, 0},
        {16, 65'519, {}, 65'535},    // the buffer may hold 65,535 bytes
        {17, 65'519, {17}, 65'519},  // but never 65,536
        {100, 65'520, {100, 65'520}, 0}, {100, 200'000, {100, 200'000}, 0},
        {65'000, 536, {65'000}, 536},    {65'000, 535, {}, 65'535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.waiting) + " waiting, " + std::to_string(c.count));
        RecordingStream stream;
        TestWriter writer;
        writer.StartWrite(stream);
        const Bytes head = Counting(static_cast<std::size_t>(c.waiting), 1);
        const Bytes block = Counting(static_cast<std::size_t>(c.count), 77);
        Queue(writer, head);
        ASSERT_TRUE(stream.writes.empty());
        writer.WriteBuffer(block.data(), c.count);
        EXPECT_EQ(stream.writes, c.writes);
        EXPECT_EQ(writer.BufferCount, c.waitingAfter);
        writer.FlushBuffer();
        Bytes expected = head;
        expected.insert(expected.end(), block.begin(), block.end());
        EXPECT_TRUE(stream.Contents() == expected);
    }
}

// 65,531 + 4 = 65,535 fits, but 65,532 + 4 would reach 65,536, so the 65,532 waiting bytes go out
// first. The dword is stored most significant byte first.
TEST(CustomWriteStream, WriteDWordFlushesBeforeTheBufferWouldReach65536Bytes) {
    struct Case {
        std::int32_t waiting;
        std::vector<std::size_t> writes;
        std::int32_t waitingAfter;
    };
    const Case cases[] = {{65'531, {}, 65'535}, {65'532, {65'532}, 4}, {0, {}, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waiting);
        RecordingStream stream;
        TestWriter writer;
        writer.StartWrite(stream);
        const Bytes head = Counting(static_cast<std::size_t>(c.waiting), 5);
        Queue(writer, head);
        ASSERT_TRUE(stream.writes.empty());
        writer.WriteDWord(0x89ABCDEFu);
        EXPECT_EQ(stream.writes, c.writes);
        EXPECT_EQ(writer.BufferCount, c.waitingAfter);
        writer.FlushBuffer();
        Bytes expected = head;
        expected.insert(expected.end(), {0x89, 0xAB, 0xCD, 0xEF});
        EXPECT_TRUE(stream.Contents() == expected);
    }
}

// A zero or negative count sets Aborted, and every later write is dropped. Bytes already waiting
// still reach the stream on FlushBuffer, so only abc is written. StartWrite does not clear the
// stop, but StartProgress does.
TEST(CustomWriteStream, EmptyOrNegativeCountsStopWritingButWaitingBytesStillFlush) {
    for (std::int32_t count : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(count);
        RecordingStream stream;
        TestWriter writer;
        writer.StartWrite(stream);
        writer.WriteBuffer("abc", 3);
        writer.WriteBuffer("x", count);
        EXPECT_TRUE(writer.Aborted);
        writer.WriteBuffer("def", 3);
        writer.WriteDWord(1);
        const Bytes big(70'000, 1);
        writer.WriteBuffer(big.data(), 70'000);
        writer.FlushBuffer();
        EXPECT_TRUE(stream.Contents() == (Bytes{'a', 'b', 'c'}));

        // Binding a stream again does not resume; a new progress run does.
        writer.StartWrite(stream);
        writer.WriteBuffer("g", 1);
        EXPECT_EQ(writer.BufferCount, 0);
        writer.StartProgress();
        writer.WriteBuffer("g", 1);
        EXPECT_EQ(writer.BufferCount, 1);
    }
}

// Flushing 16 bytes into a stream built with 10 raises EWriteError with the stream's write-error
// message. A 65,520-byte block, written directly, fails inside WriteBuffer itself.
TEST(CustomWriteStream, UnderlyingWriteErrorsPassThrough) {
    {
        test::TFailingWriteStream stream(10);
        TestWriter writer;
        writer.StartWrite(stream);
        writer.WriteBuffer("0123456789ABCDEF", 16);
        EXPECT_THROW_MSG_EQ(writer.FlushBuffer(), EWriteError, "ストリームへの書き込みエラー");
    }
    {
        test::TFailingWriteStream stream(65'519);
        TestWriter writer;
        writer.StartWrite(stream);
        const Bytes big(65'520, 3);
        EXPECT_THROW_MSG_EQ(writer.WriteBuffer(big.data(), 65'520), EWriteError,
                            "ストリームへの書き込みエラー");
    }
}

// Writes made before any StartWrite are buffered, and flushing them throws EWriteError. StartWrite
// then discards the 4 waiting bytes, so the next flush writes nothing.
TEST(CustomWriteStream, BytesWrittenBeforeAnyStreamIsBoundCannotBeFlushed) {
    TestWriter writer;
    writer.WriteDWord(7);
    EXPECT_EQ(writer.BufferCount, 4);
    EXPECT_THROW_MSG_EQ(writer.FlushBuffer(), EWriteError, "ストリームへの書き込みエラー");
    RecordingStream stream;
    writer.StartWrite(stream);  // empties the buffer
    writer.FlushBuffer();
    EXPECT_TRUE(stream.writes.empty());
}

// The writer ignores the mode argument and always measures by index: 5 × 29 ÷ 10 = 14.5 gives 14.
// Step 4 is lower, so it is not reported, and step 10 gives 29. The next phase adds the remaining
// 70 for 99, and EndProgress reports 100.
TEST(CustomWriteStream, ProgressIsAlwaysMeasuredByTheIndex) {
    TestWriter writer;
    writer.StartProgress();
    writer.StepProgress(4);                // outside any phase: nothing
    writer.BeginProgressPhase(0, 10, 30);  // mode 0 still counts by index
    writer.StepProgress(5);                // 5 × 29 ÷ 10
    writer.StepProgress(4);
    writer.StepProgress(10);
    writer.BeginProgressPhase(1, 0, 0);  // the remaining 70, a total of 0 counted as 1
    writer.StepProgress(1);
    writer.EndProgress();
    EXPECT_EQ(writer.reports, (std::vector<std::int32_t>{0, 14, 29, 99, 100}));
}

}  // namespace
}  // namespace kelvo
