// Every inflate engine answers a stream the reader must refuse with the
// seam's own corrupt-data failure, whatever its library calls the fault, and
// a call out of turn with the unusable-engine failure.
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "png/engines/inflate_choice.h"
#include "tests/png/engines/deflate_choices.h"
#include "tests/png/engines/deflate_test_data.h"

namespace kelvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 100,000 mixed bytes, built once; the good stream compresses them, and a whole inflate must
// reproduce them.
const Bytes& Raw() {
    static const Bytes raw = test::Mixed(100000, 21);
    return raw;
}

struct StreamCase {
    const char* name;
    Bytes stream;
    std::int32_t outcome;
};

// Each bad case changes one thing in an otherwise good level-9 stream. Flipping the last byte
// spoils the Adler-32 trailer, and flipping bit 0 of the second byte moves the header's value by
// one, off a multiple of 31. WithHeader refits the check bits, so 0x77 and 0x88 fail only on the
// method or window field. The dictionary case needs a dictionary the engine is never given, and
// the last case is a bare final block of the reserved type.
std::vector<StreamCase> MakeCases() {
    const Bytes good = test::PlainDeflate(Raw(), 9);
    Bytes wrongCheck = good;
    wrongCheck.back() ^= 0xFF;
    Bytes badHeaderCheck = good;
    badHeaderCheck[1] ^= 1;
    return {
        {"Whole", good, TInflateEngine::kStreamEnd},
        {"WrongChecksum", wrongCheck, kEngineCorruptData},
        {"HeaderCheckWrong", badHeaderCheck, kEngineCorruptData},
        {"NotDeflate", test::WithHeader(good, 0x77), kEngineCorruptData},
        {"WindowAbove32KiB", test::WithHeader(good, 0x88), kEngineCorruptData},
        {"PresetDictionary", test::PlainDeflate(Raw(), 9, Bytes(64, 7)), kEngineCorruptData},
        {"ReservedBlockType", {0x78, 0xDA, 0x07, 0x00}, kEngineCorruptData},
    };
}

const std::vector<StreamCase>& Cases() {
    static const std::vector<StreamCase> cases = MakeCases();
    return cases;
}

using Param = std::tuple<std::size_t, TInflateLibrary>;

class InflateEngineFailure : public testing::TestWithParam<Param> {};

// The loop stops at the first status other than kMore, or after eight calls, so a stuck engine
// fails the check rather than hanging.
TEST_P(InflateEngineFailure, EndsWithTheOutcomeOfTheCase) {
    const StreamCase& c = Cases()[std::get<0>(GetParam())];
    const std::unique_ptr<TInflateEngine> engine = MakeInflateEngine(std::get<1>(GetParam()));
    ASSERT_TRUE(engine);
    ASSERT_EQ(engine->Start(), 0);
    Bytes out(Raw().size() + 1);
    TEngineIo io{c.stream.data(), c.stream.size(), out.data(), out.size()};
    std::int32_t status = TInflateEngine::kMore;
    // Everything at once: the engine stops at the stream's end or at the fault.
    for (int call = 0; call < 8 && status == TInflateEngine::kMore; ++call)
        status = engine->Inflate(io);
    EXPECT_EQ(status, c.outcome);
    if (c.outcome == TInflateEngine::kStreamEnd) {
        EXPECT_EQ(Bytes(out.data(), io.out), Raw());
    }
}

// Names read like WrongChecksum_Zlib; any library other than zlib is labelled Igzip, the only
// other one listed.
std::string CaseName(const testing::TestParamInfo<Param>& info) {
    const char* engine = std::get<1>(info.param) == TInflateLibrary::Zlib ? "Zlib" : "Igzip";
    return std::string(Cases()[std::get<0>(info.param)].name) + "_" + engine;
}

INSTANTIATE_TEST_SUITE_P(Streams, InflateEngineFailure,
                         testing::Combine(testing::Range<std::size_t>(0, Cases().size()),
                                          testing::ValuesIn(test::AllInflateLibraries())),
                         CaseName);

TEST(InflateEngineFailure, AnEngineNotStartedIsUnusable) {
    for (const TInflateLibrary library : test::AllInflateLibraries()) {
        SCOPED_TRACE(static_cast<int>(library));
        const std::unique_ptr<TInflateEngine> engine = MakeInflateEngine(library);
        ASSERT_TRUE(engine);
        // Even a valid header must be refused before Start.
        const std::uint8_t stream[] = {0x78, 0x9C};
        std::uint8_t out[16];
        TEngineIo io{stream, sizeof stream, out, sizeof out};
        EXPECT_EQ(engine->Inflate(io), kEngineUnusable);
    }
}

}  // namespace
}  // namespace kelvo
