/*
 * Tests a reader that serves big-endian bytes, words, dwords, blocks and skips from a TStream,
 * using three kinds of source. Source builds each kind: a memory stream the reader reads in place,
 * the same memory wrapped so the reader must buffer it, or a temporary file. CountingStream
 * records every Read size, so tests can check how refills and large blocks reach the underlying
 * stream. ReadRestMixed interleaves every request size so refills land inside values, and checks
 * that the stream sits at StartPosition + Consumed + BufferCount. VastStream supplies
 * multi-gigabyte sources without storing them, and TestReader logs progress reports and can ask
 * for a stop.
 */
#include "png/custom_read_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/memory_stream.h"
#include "tests/support/expect_message.h"
#include "tests/support/failing_stream.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Draws each byte from a Mersenne Twister seeded with seed and keeps the low eight bits, so a test
// can rebuild its data from the same seed; different seeds give different patterns.
Bytes Pattern(std::size_t size, unsigned seed = 7) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// Assembles width bytes from offset, most significant first: the bytes 12 34 56 78 give
// 0x12345678. This is the value ReadWord and ReadDWord are expected to return.
std::uint32_t BigEndianAt(const Bytes& data, std::size_t offset, int width) {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | data[offset + static_cast<std::size_t>(i)];
    return value;
}

// Passes everything to another stream and records the size of every Read; not
// a memory stream to its readers, so they must buffer.
class CountingStream : public TStream {
public:
    explicit CountingStream(TStream& inner) : inner_(inner) {}
    // Logs the requested count, not the number actually returned, so a short read at the end of
    // the data still records the full request.
    std::size_t Read(void* buffer, std::size_t count) override {
        reads.push_back(count);
        return inner_.Read(buffer, count);
    }
    // Write reports zero bytes written and SetSize does nothing.
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        return inner_.Seek(offset, origin);
    }
    std::int64_t Size() override { return inner_.Size(); }
    void SetSize(std::int64_t) override {}

    // One entry per Read call, in call order. Tests compare the entries added during a single
    // request against expected refill sizes.
    std::vector<std::size_t> reads;

private:
    // Held by reference, so the wrapped stream must outlive this wrapper.
    TStream& inner_;
};

// A stream of `size` bytes that exist only as a function of their position.
class VastStream : public TStream {
public:
    explicit VastStream(std::int64_t size) : size_(size) {}
    // Byte p of the stream is p mod 251, so a test can predict any byte without storage: position
    // 251 reads 0 and 252 reads 1. The loop stops at size_, so the last read can return fewer
    // bytes than asked.
    std::size_t Read(void* buffer, std::size_t count) override {
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::size_t n = 0;
        for (; n < count && position_ < size_; ++n, ++position_)
            out[n] = static_cast<std::uint8_t>(position_ % 251);
        return n;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    // Resolves the base from origin and moves only when the target is not negative; a negative
    // target leaves position_ as it was. A target past size_ is accepted, and Read then returns
    // zero bytes.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                                  : origin == TSeekOrigin::soCurrent ? position_
                                                                     : size_;
        if (base + offset >= 0) position_ = base + offset;
        return position_;
    }
    void SetSize(std::int64_t) override {}

private:
    // A 64-bit size lets a test describe streams far beyond 31 bits, such as 8 << 30 bytes.
    std::int64_t size_;
    std::int64_t position_ = 0;
};

// Republishes the reader's protected state for assertions. Progress logs every reported percent
// and returns true only for stopAt; the stop test shows that a true return sets Aborted.
class TestReader : public TZPKCustomReadStream {
public:
    using TZPKCustomReadStream::Buffer;
    using TZPKCustomReadStream::BufferCount;
    using TZPKCustomReadStream::Consumed;
    using TZPKCustomReadStream::DataSize;
    using TZPKCustomReadStream::StartPosition;

    // Every percent passed to Progress, in order. This includes the 0 that StartProgress reports
    // and the 100 that EndProgress reports.
    std::vector<std::int32_t> reports;
    std::int32_t stopAt = -1;  // the percent whose report asks for a stop

protected:
    bool Progress(std::int32_t Percent) override {
        reports.push_back(Percent);
        return Percent == stopAt;
    }
};

// How the data reaches the reader: a memory stream read in place, a stream
// that must be buffered, or a real file.
enum class Kind { InPlace, Buffered, File };

// Used only for SCOPED_TRACE labels. The final return covers a value outside the enum, which no
// case of the switch handles.
std::string KindName(Kind kind) {
    switch (kind) {
        case Kind::InPlace:
            return "in place";
        case Kind::Buffered:
            return "buffered";
        case Kind::File:
            return "file";
    }
    return "";
}

class Source {
public:
    // For a file, the inner braces destroy the writing stream before the file is reopened for
    // reading, so its handle is released first. Empty data writes nothing and leaves a zero-length
    // stream.
    Source(Kind kind, const Bytes& data) {
        if (kind == Kind::File) {
            dir_ = std::make_unique<test::TempDir>();
            const std::string path = dir_->File("data.bin");
            {
                TFileStream out(path, fmCreate);
                if (!data.empty()) out.WriteBuffer(data.data(), data.size());
            }
            file_ = std::make_unique<TFileStream>(path, fmOpenRead | fmShareDenyWrite);
            counting_ = std::make_unique<CountingStream>(*file_);
        } else {
            if (!data.empty()) memory_.WriteBuffer(data.data(), data.size());
            // Writing leaves the position at the end, and the reader starts from the stream's
            // current position, so the position is rewound.
            memory_.SetPosition(0);
            // InPlace hands the reader memory_ itself, so the reader can see a memory stream;
            // Buffered hides the same memory behind CountingStream and forces buffering.
            if (kind == Kind::Buffered) counting_ = std::make_unique<CountingStream>(memory_);
        }
    }
    // Returns the counting wrapper when there is one, otherwise the bare memory stream.
    TStream& Stream() { return counting_ ? static_cast<TStream&>(*counting_) : memory_; }
    // InPlace has no wrapper, so it always reports no reads.
    std::vector<std::size_t> Reads() const {
        return counting_ ? counting_->reads : std::vector<std::size_t>{};
    }

private:
    // Members are destroyed in reverse order: counting_ goes first, then memory_ and file_, and
    // dir_ last, so the temporary directory outlasts the open file.
    std::unique_ptr<test::TempDir> dir_;
    std::unique_ptr<TFileStream> file_;
    TMemoryStream memory_;
    std::unique_ptr<CountingStream> counting_;
};

constexpr Kind kAllKinds[] = {Kind::InPlace, Kind::Buffered, Kind::File};

// Starting at the stream's end leaves DataSize 0. Every read returns zero or leaves dest alone,
// and EndOfData is set but Aborted is not. No buffer is allocated and the stream is never read.
TEST(CustomReadStream, EmptyRemainderEndsAtOnceAndAllocatesNothing) {
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        Source source(kind, Pattern(10));
        source.Stream().SetPosition(10);
        TestReader reader;
        reader.StartRead(source.Stream(), 0);
        EXPECT_TRUE(reader.EndOfData);
        EXPECT_EQ(reader.DataSize, 0);
        EXPECT_EQ(reader.Buffer, nullptr);
        EXPECT_EQ(reader.ReadByte(), 0);
        EXPECT_EQ(reader.ReadWord(), 0);
        EXPECT_EQ(reader.ReadDWord(), 0u);
        std::uint8_t dest[4] = {9, 9, 9, 9};
        reader.ReadBuffer(dest, 4);
        EXPECT_EQ(dest[0], 9);
        EXPECT_FALSE(reader.Aborted);
        EXPECT_EQ(reader.Consumed, 0);
        EXPECT_TRUE(source.Reads().empty());
    }
}

// The 128-byte header is skipped only when CheckMacBinary is on, the data is longer than 128
// bytes, and bytes 0 and 74 are both zero. Exactly 128 bytes is not skipped.
TEST(CustomReadStream, MacBinaryHeaderIsSkippedOnlyWhenItCanBeThere) {
    struct Case {
        const char* name;
        std::size_t size;
        std::uint8_t byte0;
        std::uint8_t byte74;
        bool check;
        bool skipped;
    };
    const Case cases[] = {
        {"exactly 128 bytes", 128, 0, 0, true, false}, {"129 bytes", 129, 0, 0, true, true},
        {"first byte set", 129, 1, 0, true, false},    {"byte 74 set", 129, 0, 1, true, false},
        {"check off", 129, 0, 0, false, false},        {"a long file", 5000, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        for (Kind kind : {Kind::InPlace, Kind::Buffered}) {
            SCOPED_TRACE(std::string(c.name) + ", " + KindName(kind));
            Bytes data = Pattern(c.size);
            data[0] = c.byte0;
            data[74] = c.byte74;
            Source source(kind, data);
            TestReader reader;
            reader.CheckMacBinary = c.check;
            reader.StartRead(source.Stream(), 0);
            // A skipped header shows up as Consumed starting at 128, with reading beginning at
            // data[128].
            const std::size_t first = c.skipped ? 128 : 0;
            EXPECT_EQ(reader.Consumed, static_cast<std::int32_t>(first));
            // At the end of the data ReadByte returns 0 and sets EndOfData, so the loop tests the
            // flag after each read and never keeps that final zero.
            Bytes got;
            for (std::uint8_t b = reader.ReadByte(); !reader.EndOfData; b = reader.ReadByte())
                got.push_back(b);
            EXPECT_EQ(got, Bytes(data.begin() + static_cast<std::ptrdiff_t>(first), data.end()));
        }
    }
}

// Reads the rest of the data through every kind of request, with sizes that put
// the buffer's refills at every offset inside values and blocks.
Bytes ReadRestMixed(TestReader& reader, TStream& stream, bool checkPosition) {
    Bytes got;
    // The sizes are odd, or sit below and above 65536, so block reads start and end at shifting
    // offsets relative to each buffer fill. Cycling them with 1, 2 and 4-byte reads moves the
    // alignment on every step.
    const std::int32_t blockSizes[] = {1, 3, 1000, 70001, 5, 65536, 131073, 2};
    for (int step = 0; !reader.EndOfData; ++step) {
        // A word or dword step is skipped when fewer bytes remain than it needs, so no request
        // overruns the data. EndOfData therefore stays false throughout, which the check below
        // asserts.
        const std::int32_t left = reader.DataSize - reader.Consumed;
        if (left == 0) break;
        switch (step % 4) {
            case 0:
                got.push_back(reader.ReadByte());
                break;
            case 1:
                if (left >= 2) {
                    const std::uint16_t w = reader.ReadWord();
                    got.push_back(static_cast<std::uint8_t>(w >> 8));
                    got.push_back(static_cast<std::uint8_t>(w));
                }
                break;
            case 2:
                if (left >= 4) {
                    const std::uint32_t d = reader.ReadDWord();
                    for (int shift = 24; shift >= 0; shift -= 8)
                        got.push_back(static_cast<std::uint8_t>(d >> shift));
                }
                break;
            case 3: {
                // Clamped to what remains, so the final block ends exactly at the end of the data.
                const std::int32_t n = std::min(left, blockSizes[(step / 4) % 8]);
                const std::size_t at = got.size();
                got.resize(at + static_cast<std::size_t>(n));
                reader.ReadBuffer(got.data() + at, n);
                break;
            }
        }
        EXPECT_FALSE(reader.EndOfData);
        // Bytes taken from the stream equal those consumed plus those still waiting in the buffer.
        // Callers pass false for InPlace, where the stream is read in place and its position does
        // not follow the reads.
        if (checkPosition) {
            EXPECT_EQ(stream.Position(),
                      reader.StartPosition + reader.Consumed + reader.BufferCount);
        }
    }
    return got;
}

// With bytes 0 and 74 zeroed and 300,001 bytes in all, the header is skipped. The remaining
// 299,873 bytes span several buffer fills. After the last byte, one more ReadByte yields 0 and
// sets EndOfData.
TEST(CustomReadStream, MacBinaryFileLargerThanTheBufferReadsBackWholeAndInOrder) {
    Bytes data = Pattern(300'001);
    data[0] = 0;
    data[74] = 0;
    Source source(Kind::File, data);
    TestReader reader;
    reader.CheckMacBinary = true;
    reader.StartRead(source.Stream(), 0);
    const Bytes got = ReadRestMixed(reader, source.Stream(), true);
    EXPECT_TRUE(got == Bytes(data.begin() + 128, data.end()));
    EXPECT_EQ(reader.ReadByte(), 0);
    EXPECT_TRUE(reader.EndOfData);
}

TEST(CustomReadStream, EveryKindOfSourceDeliversTheSameBytes) {
    const Bytes data = Pattern(200'000, 11);
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        Source source(kind, data);
        TestReader reader;
        reader.StartRead(source.Stream(), 0);
        // The in-place reader allocates no buffer even after 200,000 bytes of mixed reads.
        EXPECT_TRUE(ReadRestMixed(reader, source.Stream(), kind != Kind::InPlace) == data);
        if (kind == Kind::InPlace) {
            EXPECT_EQ(reader.Buffer, nullptr);
        }
    }
}

// A request larger than what remains reads nothing: it returns 0, leaves dest untouched, sets
// EndOfData and leaves Consumed where it was. After that, even a one-byte request that would fit
// is refused.
TEST(CustomReadStream, ShortRequestsSetEndOfDataAndConsumeNothing) {
    enum class Op { Byte, Word, DWord, Block5, Skip5 };
    struct Case {
        const char* name;
        Op op;
        std::int32_t left;
    };
    const Case cases[] = {
        {"byte with none left", Op::Byte, 0},    {"word with one left", Op::Word, 1},
        {"dword with three left", Op::DWord, 3}, {"block of 5 with 4 left", Op::Block5, 4},
        {"skip of 5 with 4 left", Op::Skip5, 4},
    };
    for (const Case& c : cases) {
        for (Kind kind : kAllKinds) {
            SCOPED_TRACE(std::string(c.name) + ", " + KindName(kind));
            Source source(kind, Pattern(20));
            TestReader reader;
            reader.StartRead(source.Stream(), 0);
            // Consumes all but c.left bytes, so exactly c.left remain for the request under test.
            reader.Skip(20 - c.left);
            std::uint8_t dest[5] = {9, 9, 9, 9, 9};
            std::uint32_t value = 0;
            switch (c.op) {
                case Op::Byte:
                    value = reader.ReadByte();
                    break;
                case Op::Word:
                    value = reader.ReadWord();
                    break;
                case Op::DWord:
                    value = reader.ReadDWord();
                    break;
                case Op::Block5:
                    reader.ReadBuffer(dest, 5);
                    break;
                case Op::Skip5:
                    reader.Skip(5);
                    break;
            }
            EXPECT_EQ(value, 0u);
            EXPECT_TRUE(reader.EndOfData);
            EXPECT_EQ(reader.Consumed, 20 - c.left);
            EXPECT_EQ(dest[0], 9);
            EXPECT_EQ(dest[4], 9);
            // Bytes remain, but the reader has stopped.
            reader.ReadBuffer(dest, 1);
            EXPECT_EQ(dest[0], 9);
            EXPECT_EQ(reader.ReadByte(), 0);
            EXPECT_EQ(reader.Consumed, 20 - c.left);
        }
    }
}

// offset = 65536 - onHand, so after skipping to it the first buffer fill has onHand bytes left.
// The value then takes its first bytes from that fill and the rest from a refill. For width 4 and
// onHand 3, offset is 65533: three bytes come from the old fill and one from the new. In the last
// cases the refill holds only the missing bytes; otherwise 9 more bytes follow.
TEST(CustomReadStream, ValuesStraddlingARefillReadWhole) {
    struct Case {
        int width;
        std::int32_t onHand;
        bool last;  // the value is the last bytes of the data
    };
    const Case cases[] = {{4, 1, false}, {4, 2, false}, {4, 3, false}, {4, 1, true},
                          {4, 2, true},  {4, 3, true},  {2, 1, false}, {2, 1, true}};
    for (const Case& c : cases) {
        for (Kind kind : {Kind::Buffered, Kind::File}) {
            SCOPED_TRACE(std::to_string(c.width) + " bytes, " + std::to_string(c.onHand) +
                         " on hand" + (c.last ? ", last" : "") + ", " + KindName(kind));
            const std::size_t offset = 65536 - static_cast<std::size_t>(c.onHand);
            const Bytes data =
                Pattern(offset + static_cast<std::size_t>(c.width) + (c.last ? 0 : 9));
            Source source(kind, data);
            TestReader reader;
            reader.StartRead(source.Stream(), 0);
            reader.Skip(static_cast<std::int32_t>(offset));
            // Confirms the buffer geometry each case relies on before the straddling read.
            ASSERT_EQ(reader.BufferCount, c.onHand);
            const std::uint32_t value = c.width == 4 ? reader.ReadDWord() : reader.ReadWord();
            EXPECT_EQ(value, BigEndianAt(data, offset, c.width));
            EXPECT_FALSE(reader.EndOfData);
            EXPECT_EQ(reader.Consumed, static_cast<std::int32_t>(offset) + c.width);
            if (c.last) {
                EXPECT_EQ(reader.ReadByte(), 0);
                EXPECT_TRUE(reader.EndOfData);
            } else {
                EXPECT_EQ(reader.ReadByte(), data[offset + static_cast<std::size_t>(c.width)]);
            }
        }
    }
}

TEST(CustomReadStream, LargeBlocksBypassTheBufferForAllButTheLastBufferful) {
    struct Case {
        std::int32_t before;  // bytes read first
        std::int32_t count;
        std::vector<std::size_t> reads;  // of the block read itself
    };
    // Everything beyond the last 65,536 bytes is read straight into the destination, and those
    // last bytes come through a buffer refill. After 65,536 bytes read first, nothing is on hand:
    // 200,000 - 65,536 = 134,464 are read directly. After 100 bytes, 65,436 are on hand: 200,000 -
    // 65,436 - 65,536 = 69,028. A block of at most 65,536 needs only the refill, and 65,535 leaves
    // one byte buffered.
    const Case cases[] = {
        {65536, 200'000, {134'464, 65'536}},  // nothing on hand
        {100, 200'000, {69'028, 65'536}},     // 65,436 on hand first
        {65536, 65'536, {65'536}},            // nothing to read directly
        {65536, 65'535, {65'536}},
        {65536, 234'464, {168'928, 65'536}},  // up to the very end
    };
    const Bytes data = Pattern(300'000, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " then " + std::to_string(c.count));
        Source source(Kind::File, data);
        TestReader reader;
        reader.StartRead(source.Stream(), 0);
        Bytes first(static_cast<std::size_t>(c.before));
        reader.ReadBuffer(first.data(), c.before);
        const std::size_t readsBefore = source.Reads().size();
        Bytes block(static_cast<std::size_t>(c.count));
        reader.ReadBuffer(block.data(), c.count);
        const std::vector<std::size_t> reads = source.Reads();
        EXPECT_EQ(std::vector<std::size_t>(reads.begin() + static_cast<std::ptrdiff_t>(readsBefore),
                                           reads.end()),
                  c.reads);
        EXPECT_TRUE(block == Bytes(data.begin() + c.before, data.begin() + c.before + c.count));
        EXPECT_EQ(reader.Consumed, c.before + c.count);
        // StartPosition is 0 here, so the stream's position is just the consumed bytes plus those
        // still buffered.
        EXPECT_EQ(source.Stream().Position(), reader.Consumed + reader.BufferCount);
    }
}

TEST(CustomReadStream, SkipMovesWithinAndBeyondTheBuffer) {
    const Bytes data = Pattern(200'000, 5);
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        Source source(kind, data);
        TestReader reader;
        reader.StartRead(source.Stream(), 0);
        reader.Skip(100);
        EXPECT_EQ(reader.ReadByte(), data[100]);
        reader.Skip(100'000);
        EXPECT_EQ(reader.ReadByte(), data[100'101]);
        EXPECT_EQ(reader.ReadDWord(), BigEndianAt(data, 100'102, 4));
        const std::int64_t position = source.Stream().Position();
        // Consumed is 100 + 1 + 100,000 + 1 + 4 = 100,106, so this asks for 93,895 bytes, one more
        // than remains. The skip is refused, and neither Consumed nor the stream position moves.
        reader.Skip(200'000 - reader.Consumed + 1);
        EXPECT_TRUE(reader.EndOfData);
        EXPECT_EQ(reader.Consumed, 100'106);
        EXPECT_EQ(source.Stream().Position(), position);
    }
}

// A zero or negative count, including one that would move back out of the buffer, sets Aborted but
// not EndOfData and consumes nothing. Later reads return 0 until a new StartRead clears the stop.
TEST(CustomReadStream, EmptyOrNegativeRequestsStopReading) {
    enum class Op { Block, Skip };
    struct Case {
        Op op;
        std::int32_t count;
    };
    const Case cases[] = {{Op::Block, 0},
                          {Op::Block, -1},
                          {Op::Block, std::numeric_limits<std::int32_t>::min()},
                          {Op::Skip, 0},
                          {Op::Skip, -1},
                          {Op::Skip, -10},  // would lead back out of the buffer
                          {Op::Skip, std::numeric_limits<std::int32_t>::min()}};
    for (const Case& c : cases) {
        for (Kind kind : kAllKinds) {
            SCOPED_TRACE((c.op == Op::Block ? "block " : "skip ") + std::to_string(c.count) + ", " +
                         KindName(kind));
            const Bytes data = Pattern(100);
            Source source(kind, data);
            TestReader reader;
            reader.StartRead(source.Stream(), 0);
            reader.Skip(10);
            std::uint8_t dest[4] = {9, 9, 9, 9};
            if (c.op == Op::Block)
                reader.ReadBuffer(dest, c.count);
            else
                reader.Skip(c.count);
            EXPECT_TRUE(reader.Aborted);
            EXPECT_FALSE(reader.EndOfData);
            EXPECT_EQ(reader.Consumed, 10);
            EXPECT_EQ(dest[0], 9);
            EXPECT_EQ(reader.ReadByte(), 0);
            EXPECT_EQ(reader.Consumed, 10);
            // A new read starts afresh.
            source.Stream().SetPosition(0);
            reader.StartRead(source.Stream(), 0);
            EXPECT_FALSE(reader.Aborted);
            EXPECT_EQ(reader.ReadByte(), data[0]);
        }
    }
}

// StartPosition is the stream's position when StartRead is called, and a nonzero size bounds the
// data to that many bytes from there. Here that means bytes 5 to 14, after which reads end.
TEST(CustomReadStream, SizeBoundsTheDataFromTheStartPosition) {
    const Bytes data = Pattern(100);
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        Source source(kind, data);
        source.Stream().SetPosition(5);
        TestReader reader;
        reader.StartRead(source.Stream(), 10);
        EXPECT_EQ(reader.StartPosition, 5);
        Bytes got(10);
        reader.ReadBuffer(got.data(), 10);
        EXPECT_TRUE(got == Bytes(data.begin() + 5, data.begin() + 15));
        EXPECT_EQ(reader.ReadByte(), 0);
        EXPECT_TRUE(reader.EndOfData);
    }
}

// In place, DataSize is clamped to what the memory block holds past the position: 100 - 5 = 95,
// although 1000 was asked.
TEST(CustomReadStream, InPlaceDataNeverReachesPastTheMemoryBlock) {
    const Bytes data = Pattern(100);
    Source source(Kind::InPlace, data);
    source.Stream().SetPosition(5);
    TestReader reader;
    reader.StartRead(source.Stream(), 1000);
    EXPECT_EQ(reader.DataSize, 95);
    Bytes got(95);
    reader.ReadBuffer(got.data(), 95);
    EXPECT_TRUE(got == Bytes(data.begin() + 5, data.end()));
    EXPECT_EQ(reader.ReadByte(), 0);
    EXPECT_TRUE(reader.EndOfData);

    // A position beyond the block leaves nothing to read.
    source.Stream().SetPosition(150);
    reader.StartRead(source.Stream(), 10);
    EXPECT_TRUE(reader.EndOfData);
    EXPECT_EQ(reader.ReadByte(), 0);
}

// A stream the reader must buffer does not clamp the size: asking for 1000 bytes from a 100-byte
// file throws EReadError with the stream's read-error message.
TEST(CustomReadStream, ASizeBeyondABufferedStreamRaisesTheStreamError) {
    Source source(Kind::File, Pattern(100));
    TestReader reader;
    EXPECT_THROW_MSG_EQ(reader.StartRead(source.Stream(), 1000), EReadError,
                        "ストリームからの読み込みエラー");
}

// The first reader takes its whole first 65,536-byte fill without trouble. The refill behind the
// next ReadByte throws, and the EReadError reaches the caller unchanged, with Consumed still
// 65,536. In the second case the failure comes during StartRead itself.
TEST(CustomReadStream, UnderlyingReadErrorsPassThrough) {
    const Bytes data = Pattern(100'000);
    {
        test::TFailingReadStream stream(std::vector<unsigned char>(data.begin(), data.end()),
                                        70'000);
        TestReader reader;
        reader.StartRead(stream, 0);
        Bytes dest(65'536);
        reader.ReadBuffer(dest.data(), 65'536);
        EXPECT_THROW_MSG_EQ(reader.ReadByte(), EReadError, "ストリームからの読み込みエラー");
        EXPECT_EQ(reader.Consumed, 65'536);
    }
    {
        test::TFailingReadStream stream(std::vector<unsigned char>(data.begin(), data.end()), 10);
        TestReader reader;
        EXPECT_THROW_MSG_EQ(reader.StartRead(stream, 0), EReadError,
                            "ストリームからの読み込みエラー");
    }
}

// EndRead leaves the stream at StartPosition + Consumed, here 7 + 3 + 70,000 = 70,010, dropping
// any bytes still buffered. In place, the stream has not moved until then. A second EndRead leaves
// the position alone.
TEST(CustomReadStream, EndReadLeavesTheStreamJustAfterTheConsumedBytes) {
    const Bytes data = Pattern(200'000);
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        Source source(kind, data);
        source.Stream().SetPosition(7);
        TestReader reader;
        reader.StartRead(source.Stream(), 0);
        reader.ReadByte();
        reader.ReadWord();
        reader.Skip(70'000);
        if (kind == Kind::InPlace) {
            EXPECT_EQ(source.Stream().Position(), 7);  // read in place, the stream stays put
        }
        reader.EndRead();
        EXPECT_EQ(reader.Buffer, nullptr);
        EXPECT_EQ(source.Stream().Position(), 7 + 3 + 70'000);
        // Nothing is left to read from once the read has ended.
        EXPECT_THROW_MSG_EQ(reader.ReadByte(), EReadError, "ストリームからの読み込みエラー");
        reader.EndRead();
        EXPECT_EQ(source.Stream().Position(), 7 + 3 + 70'000);
    }
}

// 8 << 30 bytes of remainder are cut to 2,147,483,647. From 5 << 30 + 3, the 3 GiB remainder is
// still over that limit. The first byte there is far mod 251. EndRead leaves a 64-bit position
// just past it.
TEST(CustomReadStream, RemaindersBeyond31BitsAreCutAt31Bits) {
    VastStream stream(std::int64_t{8} << 30);
    TestReader reader;
    reader.StartRead(stream, 0);
    EXPECT_EQ(reader.DataSize, std::numeric_limits<std::int32_t>::max());

    const std::int64_t far = (std::int64_t{5} << 30) + 3;
    stream.SetPosition(far);
    reader.StartRead(stream, 0);
    EXPECT_EQ(reader.StartPosition, far);
    EXPECT_EQ(reader.DataSize, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(reader.ReadByte(), static_cast<std::uint8_t>(far % 251));
    reader.EndRead();
    EXPECT_EQ(stream.Position(), far + 1);
}

TEST(CustomReadStream, PhasesShareOut99PercentAndOnlyRisingValuesAreReported) {
    TestReader reader;
    reader.StartProgress();
    reader.BeginProgressPhase(1, 10, 30);  // a span of 99 × 30 ÷ 100 = 29
    reader.StepProgress(3);                // 3 × 29 ÷ 10 = 8
    reader.StepProgress(2);                // lower: nothing
    reader.StepProgress(3);                // equal: nothing
    reader.StepProgress(10);
    reader.StepProgress(25);             // beyond the total counts as the whole span
    reader.BeginProgressPhase(1, 0, 0);  // the remaining 70, a total of 0 counted as 1
    reader.StepProgress(0);
    reader.StepProgress(1);
    reader.EndProgress();
    // In the second phase, step 0 gives 29 + 0, equal to the last report, so nothing is passed on.
    // Step 1 of a total of 1 gives 29 + 70 = 99, and EndProgress reports 100.
    EXPECT_EQ(reader.reports, (std::vector<std::int32_t>{0, 8, 29, 99, 100}));
}

// 99 × 99 ÷ 100 = 98.01 gives 98, and 99 × 50 ÷ 100 = 49.5 gives 49. A share of 1 gives a span of
// 0. A share of 0, of 100 or more, or a negative share takes the whole remaining 99.
TEST(CustomReadStream, ShareGivesAPhaseItsPartOfTheRemainder) {
    struct Case {
        std::int32_t share;
        std::int32_t span;
    };
    const Case cases[] = {{30, 29}, {50, 49},  {99, 98},  {1, 0},
                          {0, 99},  {100, 99}, {250, 99}, {-5, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share);
        TestReader reader;
        reader.StartProgress();
        reader.BeginProgressPhase(1, 10, c.share);
        reader.StepProgress(10);
        std::vector<std::int32_t> expected{0};
        // With a span of 0 the final step equals the initial 0, so only the start report appears.
        if (c.span > 0) expected.push_back(c.span);
        EXPECT_EQ(reader.reports, expected);
    }
}

TEST(CustomReadStream, ByteMeasuredPhasesFollowTheBytesConsumed) {
    const Bytes data = Pattern(1000);
    Source source(Kind::InPlace, data);
    TestReader reader;
    reader.StartRead(source.Stream(), 0);
    Bytes sink(1000);
    reader.ReadBuffer(sink.data(), 200);
    reader.StartProgress();
    reader.BeginProgressPhase(0, 12345, 50);  // 49 percent over the whole 1,000 bytes
    reader.ReadBuffer(sink.data(), 500);
    reader.StepProgress(0);  // 500 × 49 ÷ 1000
    reader.Skip(300);
    reader.StepProgress(99999);  // the index plays no part
    // Mode 0 counts bytes consumed since the phase began, against the whole DataSize of 1,000, and
    // ignores the total passed in. After 500 bytes the report is 500 × 49 ÷ 1000 = 24.5, so 24;
    // after the 300-byte skip, 800 × 49 ÷ 1000 = 39.2, so 39.
    EXPECT_EQ(reader.reports, (std::vector<std::int32_t>{0, 24, 39}));
}

// Before any BeginProgressPhase, steps produce no report beyond StartProgress's initial 0.
TEST(CustomReadStream, StepsOutsideAnyPhaseReportNothing) {
    TestReader reader;
    reader.StartProgress();
    reader.StepProgress(5);
    EXPECT_EQ(reader.reports, (std::vector<std::int32_t>{0}));
}

// The first step reports 8 and Progress returns true, so Aborted is set and reads return 0. Later
// reports that return false do not clear the stop; only StartProgress does. Afterwards Skip(0)
// stops reading again, and neither a new phase nor EndProgress resumes it.
TEST(CustomReadStream, AStopStaysUntilTheNextStart) {
    const Bytes data = Pattern(100);
    Source source(Kind::InPlace, data);
    TestReader reader;
    reader.StartRead(source.Stream(), 0);
    reader.stopAt = 8;
    reader.StartProgress();
    reader.BeginProgressPhase(1, 10, 30);
    reader.StepProgress(3);
    EXPECT_TRUE(reader.Aborted);
    EXPECT_EQ(reader.ReadByte(), 0);
    reader.StepProgress(10);  // a later report asking nothing does not resume reading
    EXPECT_TRUE(reader.Aborted);
    reader.StartProgress();
    EXPECT_FALSE(reader.Aborted);
    EXPECT_EQ(reader.ReadByte(), data[0]);

    // Nor does one after an empty request.
    reader.Skip(0);
    reader.BeginProgressPhase(1, 10, 0);
    reader.StepProgress(10);
    reader.EndProgress();
    EXPECT_TRUE(reader.Aborted);
    EXPECT_EQ(reader.Consumed, 1);
}

}  // namespace
}  // namespace kelvo
