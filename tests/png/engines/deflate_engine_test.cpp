// Every deflate engine at every level tried writes streams that plain zlib
// inflates: whole zlib streams, and raw segments that join into one.
#include "png/engines/deflate_engine.h"

#include <gtest/gtest.h>
#if KELVO_WITH_LIBDEFLATE
#include <libdeflate.h>
#endif
#include <zlib.h>

#include <random>
#include <set>
#include <vector>

#include "png/engines/deflate_choice.h"
#include "png/engines/deflate_piece.h"
#if KELVO_WITH_LIBDEFLATE
#include "png/engines/libdeflate_engine.h"
#endif
#include "png/engines/zlib_deflate_engine.h"
#include "tests/png/engines/deflate_choices.h"
#include "tests/png/engines/deflate_test_data.h"

namespace kelvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

using test::Inflate;
using test::Mixed;

// Runs one flush over input, taking it in uneven pieces and writing the output
// into small, uneven windows, as the row compressor does.
std::int32_t Drive(TDeflateEngine& engine, const std::uint8_t* data, std::size_t size,
                   TDeflateFlush last, Bytes& out, unsigned& turn) {
    // Each outer pass feeds a piece of 1 + turn * 7919 % 70000 bytes, capped by what is left. The
    // inner loop keeps offering fresh windows of 1 + turn * 131 % 1000 bytes, bumping turn each
    // time, until the engine reports kDone for that piece. With turn 3 the first piece is 23,758
    // bytes and its first window 394. Only the final piece carries the caller's flush; earlier
    // ones use None. Empty input still makes one call, with a zero-length final piece.
    std::size_t at = 0;
    std::uint8_t window[1000];
    for (;;) {
        const std::size_t piece = std::min<std::size_t>(size - at, 1 + turn * 7919 % 70000);
        const bool final = at + piece == size;
        TEngineIo io{data + at, piece, nullptr, 0};
        for (;;) {
            io.out = window;
            io.outLeft = 1 + turn++ * 131 % sizeof window;
            const std::int32_t status = engine.Deflate(io, final ? last : TDeflateFlush::None);
            // Output is kept before the status check, so bytes written by a failing call still
            // reach out.
            out.insert(out.end(), window, io.out);
            if (status < 0) return status;
            if (status == TDeflateEngine::kDone) break;
        }
        // kDone must mean the engine took the whole piece; any leftover input would be lost, since
        // at moves past it anyway.
        EXPECT_EQ(io.inLeft, 0u);
        at += piece;
        if (final) return 0;
    }
}

// Empty, tiny, mixed and single-byte-run inputs, built once on first use and shared by every
// instance.
const Bytes& Inputs(int which) {
    static const Bytes inputs[] = {{}, {1, 2, 3, 4, 5}, Mixed(300000, 5), Bytes(200000, 0x41)};
    return inputs[which];
}

class DeflateEngines : public testing::TestWithParam<test::NamedChoice> {};

TEST_P(DeflateEngines, WholeStreamInflatesWithPlainZlib) {
    const std::unique_ptr<TDeflateEngine> engine = MakeDeflateEngine(GetParam().choice);
    ASSERT_TRUE(engine);
    for (int which = 0; which < 4; ++which) {
        const Bytes& input = Inputs(which);
        SCOPED_TRACE(testing::Message() << "input " << input.size());
        // The same engine writes stream after stream.
        for (int round = 0; round < 2; ++round) {
            // Start(true, ...) must give a whole zlib stream on its own, since the output goes
            // straight to uncompress; restarting the same engine checks that nothing carries over
            // from the previous round.
            ASSERT_EQ(engine->Start(true, nullptr, 0), 0);
            Bytes out;
            // Shifting turn by input and round gives each round different piece and window sizes.
            unsigned turn = static_cast<unsigned>(which + round);
            ASSERT_EQ(Drive(*engine, input.data(), input.size(), TDeflateFlush::Finish, out, turn),
                      0);
            EXPECT_EQ(Inflate(out, input.size()), input);
        }
    }
}

// Segments primed with the window before them, each ended by a sync flush and
// the last by the finish, behind a zlib header and before the joined Adler-32.
TEST_P(DeflateEngines, RawSegmentsJoinIntoOneStream) {
    const std::unique_ptr<TDeflateEngine> engine = MakeDeflateEngine(GetParam().choice);
    ASSERT_TRUE(engine);
    const Bytes input = Mixed(400000, 8);
    // The cuts give segments of 1, 999, 69,000, 1, 179,999 and 150,000 bytes.
    const std::size_t cuts[] = {0, 1, 1000, 70000, 70001, 250000, input.size()};
    Bytes stream = {0x78, 0x9C};
    unsigned turn = 3;
    for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
        const std::size_t from = cuts[i], to = cuts[i + 1];
        // Each segment is primed with up to 32 KiB of input before it: none for the first, one
        // byte for the second, and the full 32,768 bytes from the third on.
        const std::size_t window = std::min<std::size_t>(from, 32768);
        // Start(false, ...) writes raw deflate with no header or trailer, which this test adds
        // itself.
        ASSERT_EQ(engine->Start(false, input.data() + from - window, window), 0);
        // Sync flushes end the earlier segments on a byte boundary so the next raw segment can be
        // appended directly; only the last one finishes the stream.
        const bool last = i + 2 == std::size(cuts);
        ASSERT_EQ(Drive(*engine, input.data() + from, to - from,
                        last ? TDeflateFlush::Finish : TDeflateFlush::Sync, stream, turn),
                  0);
    }
    // The trailer is the Adler-32 of the whole input, appended most significant byte first.
    const uLong adler = adler32_z(adler32(0, nullptr, 0), input.data(), input.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        stream.push_back(static_cast<std::uint8_t>(adler >> shift));
    EXPECT_EQ(Inflate(stream, input.size()), input);
}

// Only Start makes an engine usable, even one just made.
TEST_P(DeflateEngines, AnEngineNotStartedIsUnusable) {
    const std::unique_ptr<TDeflateEngine> engine = MakeDeflateEngine(GetParam().choice);
    ASSERT_TRUE(engine);
    const std::uint8_t input[] = {1, 2, 3};
    std::uint8_t out[64];
    TEngineIo io{input, sizeof input, out, sizeof out};
    // A fresh engine must refuse with kEngineUnusable rather than write anything.
    EXPECT_EQ(engine->Deflate(io, TDeflateFlush::Finish), kEngineUnusable);
}

// The choice list is built when tests register, so only engines in this build get instances, each
// named by its label.
INSTANTIATE_TEST_SUITE_P(EveryEngine, DeflateEngines, testing::ValuesIn(test::AllDeflateChoices()),
                         [](const auto& param) { return param.param.name; });

// Stored blocks (level 0) follow the output room zlib is given; the row
// compressor's test compares those with a plain deflate into the same blocks.
TEST(ZlibDeflateEngine, WritesWhatAPlainDeflateWrites) {
    const Bytes input = Mixed(300000, 11);
    // Equality holds byte for byte even though Drive splits input and output unevenly, so the
    // uneven pieces and windows leave no mark on the bytes.
    for (int level : {-1, 1, 2, 5, 6, 9}) {
        SCOPED_TRACE(level);
        Bytes plain(compressBound(static_cast<uLong>(input.size())));
        uLongf size = static_cast<uLongf>(plain.size());
        ASSERT_EQ(
            compress2(plain.data(), &size, input.data(), static_cast<uLong>(input.size()), level),
            Z_OK);
        plain.resize(size);
        TZlibDeflateEngine engine(level);
        ASSERT_EQ(engine.Start(true, nullptr, 0), 0);
        Bytes out;
        unsigned turn = 1;
        ASSERT_EQ(Drive(engine, input.data(), input.size(), TDeflateFlush::Finish, out, turn), 0);
        EXPECT_EQ(out, plain);
    }
}

TEST(ZlibDeflateEngine, LevelOutsideZlibsRangeFailsToStart) {
    // 10 is past zlib's highest level of 9, so Start fails; the Deflate after it shows that a
    // failed Start leaves the engine unusable.
    TZlibDeflateEngine engine(10);
    EXPECT_EQ(engine.Start(true, nullptr, 0), kEngineUnusable);
    TEngineIo io;
    EXPECT_EQ(engine.Deflate(io, TDeflateFlush::Finish), kEngineUnusable);
}

// Pieces end at every bit position of their last byte: the stored block that
// closes them then fits in that byte's padding or needs one byte more. Each
// closed piece continues into whatever follows, and plain zlib inflates the whole.
#if KELVO_WITH_LIBDEFLATE
TEST(LibdeflateEngine, ClosedPiecesEndAtEveryBitAndJoin) {
    // At levels 1 and 12, with 97 as the second argument, a 60,000-byte input is driven through to
    // Finish and must inflate with plain zlib.
    for (int level : {1, 12}) {
        TLibdeflateEngine engine(level, 97);
        const Bytes input = Mixed(60000, static_cast<unsigned>(level));
        ASSERT_EQ(engine.Start(true, nullptr, 0), 0);
        Bytes out;
        unsigned turn = 2;
        ASSERT_EQ(Drive(engine, input.data(), input.size(), TDeflateFlush::Finish, out, turn), 0);
        EXPECT_EQ(Inflate(out, input.size()), input);
    }
    std::mt19937 rng(17);
    std::set<std::size_t> growths;
    // Sizes 1 to 299 of low-valued random bytes compare the engine's synced output with
    // libdeflate's own raw deflate of the same bytes at level 6.
    for (std::size_t size = 1; size < 300; ++size) {
        SCOPED_TRACE(size);
        Bytes piece(size);
        for (auto& value : piece) value = static_cast<std::uint8_t>(rng() % 5);
        libdeflate_compressor* plain = libdeflate_alloc_compressor(6);
        ASSERT_NE(plain, nullptr);
        Bytes raw(libdeflate_deflate_compress_bound(plain, size));
        const std::size_t rawSize =
            libdeflate_deflate_compress(plain, piece.data(), size, raw.data(), raw.size());
        libdeflate_free_compressor(plain);

        TLibdeflateEngine engine(6, size);
        ASSERT_EQ(engine.Start(false, nullptr, 0), 0);
        Bytes out;
        unsigned turn = 5;
        ASSERT_EQ(Drive(engine, piece.data(), piece.size(), TDeflateFlush::Sync, out, turn), 0);
        ASSERT_GE(out.size(), 5u);
        // A sync flush ends with an empty stored block, whose LEN and NLEN are 00 00 FF FF.
        EXPECT_EQ(Bytes(out.end() - 4, out.end()), (Bytes{0x00, 0x00, 0xFF, 0xFF}));
        // The difference from plain libdeflate is 4 or 5 bytes; the set must hold both values, so
        // both cases turned up among the sizes.
        growths.insert(out.size() - rawSize);

        // Appending an empty final block closes the raw stream, so inflate with -MAX_WBITS (raw,
        // no zlib wrapper) can reach Z_STREAM_END and consume every byte.
        const std::uint8_t emptyFinalBlock[] = {0x03, 0x00};
        out.insert(out.end(), std::begin(emptyFinalBlock), std::end(emptyFinalBlock));
        z_stream z{};
        ASSERT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
        // One spare byte of room makes any extra output show up as a mismatch.
        Bytes back(size + 1);
        z.next_in = out.data();
        z.avail_in = static_cast<uInt>(out.size());
        z.next_out = back.data();
        z.avail_out = static_cast<uInt>(back.size());
        EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
        EXPECT_EQ(z.avail_in, 0u);
        back.resize(z.total_out);
        EXPECT_EQ(back, piece);
        inflateEnd(&z);
    }
    EXPECT_EQ(growths, (std::set<std::size_t>{4, 5}));
}

TEST(LibdeflateEngine, AStreamCutShortIsNoPiece) {
    const Bytes input = Mixed(5000, 3);
    // The second argument far exceeds the 5,000-byte input, and Finish is used, so the whole
    // output is one finished raw stream.
    TLibdeflateEngine engine(6, 100000);
    ASSERT_EQ(engine.Start(false, nullptr, 0), 0);
    Bytes out;
    unsigned turn = 0;
    ASSERT_EQ(Drive(engine, input.data(), input.size(), TDeflateFlush::Finish, out, turn), 0);
    Bytes cut(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(out.size() / 2));
    // Both buffers get five spare bytes past the stream, the largest growth the previous test
    // accepts.
    cut.resize(cut.size() + 5);
    std::vector<std::uint8_t> scratch;
    // CloseDeflatePiece returns 0 both for a stream cut in half and for the whole stream paired
    // with an input size one too large; only the true size gives a closed piece longer than the
    // stream.
    EXPECT_EQ(CloseDeflatePiece(cut.data(), out.size() / 2, input.size(), scratch), 0u);
    Bytes whole = out;
    whole.resize(whole.size() + 5);
    EXPECT_EQ(CloseDeflatePiece(whole.data(), out.size(), input.size() + 1, scratch), 0u);
    EXPECT_GT(CloseDeflatePiece(whole.data(), out.size(), input.size(), scratch), out.size());
}
#endif

}  // namespace
}  // namespace kelvo
