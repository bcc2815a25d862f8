// The reader's leniency and strictness with a zlib stream, the same under
// every inflate engine: each case has one outcome, whichever engine reads it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "png/engines/inflate_choice.h"
#include "png/rodovo_error.h"
#include "tests/png/engines/deflate_test_data.h"
#include "tests/png/png_file_builder.h"
#include "tests/support/corpora.h"
#include "tests/support/expect_message.h"

namespace kelvo {
namespace {

using test::Bytes;
using test::Decoded;
using test::PngFile;
using test::WithHeader;

constexpr int kWidth = 300;
constexpr int kHeight = 40;

// Grey rows, filter None; every other row repeats the one two above it, so
// the stream refers back 602 bytes, past a small declared window.
Bytes Rows() {
    // Each row is a filter byte 0 then kWidth grey bytes, 301 bytes in all, so the whole buffer
    // holds 40 × 301 = 12040 bytes.
    Bytes rows;
    std::uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
        rows.push_back(0);
        for (int x = 0; x < kWidth; ++x) {
            // Odd rows from 3 on copy the row two above byte for byte. At pixel x of row 3,
            // rows.size() is 3 × 301 + 1 + x, and stepping back 602 lands on pixel x of row 1.
            // Even rows and row 1 come from the generator below.
            if (y >= 2 && y % 2 == 1) {
                rows.push_back(rows[rows.size() - 2 * (kWidth + 1)]);
            } else {
                // A linear congruential step. The cast keeps bits 16 to 23 of the new seed, so
                // every call builds the same bytes.
                seed = seed * 1103515245u + 12345u;
                rows.push_back(static_cast<std::uint8_t>(seed >> 16));
            }
        }
    }
    return rows;
}

// Drops the last `dropped` bytes; `dropped` must not exceed the size.
Bytes Head(const Bytes& bytes, std::size_t dropped) {
    return Bytes(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(dropped));
}

// Keeps only the last `kept` bytes; `kept` must not exceed the size.
Bytes Tail(const Bytes& bytes, std::size_t kept) {
    return Bytes(bytes.end() - static_cast<std::ptrdiff_t>(kept), bytes.end());
}

// Builds a 300 × 40, 8-bit grey file with one IDAT per element of `idats`, in order, then IEND.
Bytes File(const std::vector<Bytes>& idats) {
    PngFile file;
    file.Header(kWidth, kHeight, 8, 0);
    for (const Bytes& data : idats) file.Chunk("IDAT", data);
    return file.End().Data();
}

// Uses the same header, but each byte of the stream goes in an IDAT of its own, so the reader must
// carry its inflate state across a chunk boundary after every byte.
Bytes OneChunkPerByte(const Bytes& stream) {
    PngFile file;
    file.Header(kWidth, kHeight, 8, 0);
    for (std::uint8_t byte : stream) file.Chunk("IDAT", {byte});
    return file.End().Data();
}

struct StreamCase {
    const char* name;
    Bytes file;
    bool decodes;
};

std::vector<StreamCase> MakeCases() {
    const Bytes rows = Rows();
    const Bytes good = test::PlainDeflate(rows, 9);
    // Flipping the final byte spoils the Adler-32 at the end of the stream and leaves the
    // compressed data intact.
    Bytes wrongCheck = good;
    wrongCheck.back() ^= 0xFF;
    // Flipping the low bit of the second header byte moves the 16-bit header value by one. It is
    // then no longer a multiple of 31 and fails zlib's header check.
    Bytes badHeaderCheck = good;
    badHeaderCheck[1] ^= 1;
    // A complete, valid stream of only the first 39 rows: it ends cleanly but one 301-byte row
    // short.
    const Bytes lastRowMissing = test::PlainDeflate(Head(rows, kWidth + 1), 9);
    const Bytes blockType3 = {0x78, 0xDA, 0x07, 0x00};
    // By these outcomes, a wrong Adler-32 fails the read only when it sits in the same IDAT as the
    // end of the data. A missing checksum, half of one, one in a later chunk (right or wrong), and
    // trailing bytes or chunks are all accepted.
    return {
        {"Whole", File({good}), true},
        {"Stored", File({test::PlainDeflate(rows, 0)}), true},
        {"OneChunkPerByte", OneChunkPerByte(good), true},
        {"FastestLevel", File({test::PlainDeflate(rows, 1)}), true},
        // The rest of the stream after the last row is not needed.
        {"NoChecksum", File({Head(good, 4)}), true},
        {"HalfAChecksum", File({Head(good, 2)}), true},
        {"ChecksumInALaterChunk", File({Head(good, 4), Tail(good, 4)}), true},
        {"WrongChecksumInALaterChunk", File({Head(good, 4), Tail(wrongCheck, 4)}), true},
        {"ExtraDataAfterTheStream", File({test::operator+(good, Bytes(100, 0xA5))}), true},
        {"ExtraChunkAfterTheStream", File({good, Bytes(100, 0xA5)}), true},
        // zlib does not hold a stream to the window its header declares.
        {"SmallDeclaredWindow", File({WithHeader(good, 0x08)}), true},
        {"WrongChecksumAlongsideTheData", File({wrongCheck}), false},
        {"CutInTheMiddle", File({Head(good, good.size() / 2)}), false},
        {"EndsOneRowEarly", File({lastRowMissing}), false},
        {"PresetDictionary", File({test::PlainDeflate(rows, 9, Bytes(64, 7))}), false},
        {"HeaderCheckWrong", File({badHeaderCheck}), false},
        {"NotDeflate", File({WithHeader(good, 0x77)}), false},
        {"WindowAbove32KiB", File({WithHeader(good, 0x88)}), false},
        {"ReservedBlockType", File({blockType3}), false},
    };
}

// Made once: test discovery names every case.
const std::vector<StreamCase>& Cases() {
    // Each test parameter carries an index into this vector, so naming and running both rely on it
    // being built once in the same order.
    static const std::vector<StreamCase> cases = MakeCases();
    return cases;
}

// The parameter is a case's index in Cases() and the engine to read it with. The combination below
// gives each of the 19 cases one test per engine, 38 in all.
class InflateEngineCase
    : public ::testing::TestWithParam<std::tuple<std::size_t, TInflateLibrary>> {};

TEST_P(InflateEngineCase, HasTheOutcomeOfTheCase) {
    const StreamCase& c = Cases()[std::get<0>(GetParam())];
    SCOPED_TRACE(c.name);
    Decoded d;
    // The engine is the only setting that differs between a case's two runs; every other reader
    // setting stays as Decoded builds it.
    d.reader.InflateEngine = std::get<1>(GetParam());
    // A refused stream must fail with the generic image-read message, not with a header or size
    // error.
    if (!c.decodes) {
        EXPECT_THROW_MSG_EQ(test::Decode(c.file, d), ERODOVO, msg::ReadImageError);
        return;
    }
    ASSERT_NO_THROW(test::Decode(c.file, d));
    const Bytes rows = Rows();
    ASSERT_EQ(d.picture.Width(), kWidth);
    ASSERT_EQ(d.picture.Height(), kHeight);
    // Each decoded row must equal its source row without the filter byte. Row y starts at y × 301
    // + 1, so row 2 is compared with bytes 603 to 902.
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* want = rows.data() + y * (kWidth + 1) + 1;
        ASSERT_EQ(Bytes(d.picture.ScanLine(y), d.picture.ScanLine(y) + kWidth),
                  Bytes(want, want + kWidth))
            << "row " << y;
    }
}

std::string CaseName(const testing::TestParamInfo<std::tuple<std::size_t, TInflateLibrary>>& info) {
    // Names come out as the case name, an underscore and the engine, such as CutInTheMiddle_Igzip.
    const char* engine = std::get<1>(info.param) == TInflateLibrary::Zlib ? "Zlib" : "Igzip";
    return std::string(Cases()[std::get<0>(info.param)].name) + "_" + engine;
}

INSTANTIATE_TEST_SUITE_P(Streams, InflateEngineCase,
                         ::testing::Combine(::testing::Range<std::size_t>(0, Cases().size()),
                                            ::testing::Values(TInflateLibrary::Zlib,
                                                              TInflateLibrary::Igzip)),
                         CaseName);

// What a reader leaves behind: its error, if any, and every byte of the
// picture and the mask, rows placed before a failure included.
struct Outcome {
    std::string error;
    int width = 0;
    int height = 0;
    int format = 0;
    Bytes pixels;
    Bytes mask;

    // The defaulted comparison checks every field, so two outcomes match only when error text,
    // size, format and every pixel and mask byte agree.
    bool operator==(const Outcome&) const = default;
};

Outcome Read(const Bytes& file, TInflateLibrary library) {
    Outcome o;
    Decoded d;
    d.reader.InflateEngine = library;
    // Any std::exception is recorded instead of passed on. The picture and mask are captured
    // either way, so partial output left by a failed read is compared too.
    try {
        test::Decode(file, d);
    } catch (const std::exception& e) {
        o.error = e.what();
    }
    o.width = d.picture.Width();
    o.height = d.picture.Height();
    o.format = static_cast<int>(d.picture.PixelFormat());
    const auto pixels = d.picture.PixelStore();
    o.pixels.assign(pixels.begin(), pixels.end());
    const auto mask = d.mask.PixelStore();
    o.mask.assign(mask.begin(), mask.end());
    return o;
}

// Reads the file's bytes unchanged in binary mode; a file that cannot be opened gives an empty
// buffer.
Bytes Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every PngSuite file, whole and cut off at three points, leaves the same
// outcome under each engine.
TEST(InflateEngines, ReadThePngSuiteAlike) {
    KELVO_REQUIRE_CORPORA();
    int files = 0;
    int decoded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(test::CorporaDir() / "pngsuite")) {
        if (entry.path().extension() != ".png") continue;
        ++files;
        const Bytes whole = Contents(entry.path());
        // Each cut removes size × cut / 4 bytes from the end, with integer division, so a
        // 1000-byte file is read at 1000, 750, 500 and 250 bytes.
        for (int cut = 0; cut < 4; ++cut) {
            const Bytes file(whole.begin(),
                             whole.end() - static_cast<std::ptrdiff_t>(whole.size() * cut / 4));
            SCOPED_TRACE(entry.path().filename().string() + " without its last " +
                         std::to_string(cut) + "/4");
            const Outcome zlib = Read(file, TInflateLibrary::Zlib);
            const Outcome igzip = Read(file, TInflateLibrary::Igzip);
            // The error strings are compared on their own first so that a mismatch prints them;
            // the full comparison then covers the pixels and mask.
            EXPECT_EQ(igzip.error, zlib.error);
            EXPECT_TRUE(igzip == zlib);
            // Only whole files that zlib reads without error count as decoded.
            if (cut == 0 && zlib.error.empty()) ++decoded;
        }
    }
    // Pins the corpus at exactly 175 .png files, more than 150 of them read whole, so an emptied
    // or wrong folder fails instead of passing with nothing checked.
    EXPECT_EQ(files, 175);
    EXPECT_GT(decoded, 150);
}

// Asked for the whole image data, the reader takes a stream only when it ends
// with its Adler-32 right and nothing after it, in any chunks.
TEST(InflateEngines, WholeImageDataIsOneCompleteStream) {
    // These six cases must read with WholeImageData set. Every other case must fail with the
    // image-read error, including those the default settings accept.
    const std::set<std::string> taken = {"Whole",
                                         "Stored",
                                         "OneChunkPerByte",
                                         "FastestLevel",
                                         "ChecksumInALaterChunk",
                                         "SmallDeclaredWindow"};
    for (const StreamCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        Decoded d;
        // The engine stays at its default here; only the whole-data requirement is switched on.
        d.reader.WholeImageData = true;
        std::string error;
        try {
            test::Decode(c.file, d);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, taken.contains(c.name) ? "" : std::string(msg::ReadImageError));
    }
}

// The regression files read by default as zlib reads them; those whose image
// data zlib refuses fail with the read error.
TEST(InflateEngines, ReadTheRegressionFilesAsZlib) {
    const std::string refused[] = {
        "incomplete_distance_code.png",
        "preset_dictionary.png",
        "preset_dictionary_first_idat_1_bytes.png",
        "preset_dictionary_first_idat_2_bytes.png",
        "preset_dictionary_first_idat_3_bytes.png",
        "preset_dictionary_first_idat_4_bytes.png",
        "preset_dictionary_first_idat_5_bytes.png",
    };
    const std::filesystem::path folder = KELVO_PNG_REGRESSIONS_DIR;
    for (const std::string& name : refused) {
        // Checked up front, so a renamed or missing regression file fails the test instead of
        // quietly losing its expectation.
        ASSERT_TRUE(std::filesystem::exists(folder / name)) << name;
    }
    // Every entry in the folder is read, whatever its extension, and the default engine must leave
    // the same outcome as zlib.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const Bytes file = Contents(entry.path());
        const Outcome zlib = Read(file, TInflateLibrary::Zlib);
        // Only the listed files are held to the read error; the rest need only match whatever zlib
        // leaves.
        if (std::find(std::begin(refused), std::end(refused), name) != std::end(refused)) {
            EXPECT_EQ(zlib.error, msg::ReadImageError);
        }
        const Outcome other = Read(file, kDefaultInflate);
        EXPECT_EQ(other.error, zlib.error);
        EXPECT_TRUE(other == zlib);
    }
}

}  // namespace
}  // namespace kelvo
