// The BMP Suite and other projects' hostile files, each with the outcome
// bmpsuite/expected.tsv gives it: pictures compared with independent
// renderings, malformed files refused with the loader's message.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_colours.h"
#include "bitmap/bmp_loader.h"
#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "tests/support/corpora.h"
#include "tests/support/expect_message.h"
#include "tests/support/png_oracle.h"

namespace kelvo {
namespace {

struct SuiteCase {
    std::string file;     // relative to the corpora folder
    std::string outcome;  // ref, load, fail or either
    std::string reference;
    std::string note;
};

std::ostream& operator<<(std::ostream& out, const SuiteCase& c) {
    return out << c.file;
}

// Files from other projects' suites, beside the BMP Suite's own table.
const SuiteCase kExtraCases[] = {
    {"extra/Bad_width.bmp", "fail", "", "width 2147483647: the row alone passes the store ceiling"},
    {"extra/Bad_clrsUsed.bmp", "fail", "", "colours-used 0xFF000006: the table runs past the file"},
    {"extra/Bad_unusual_extend_buffer_usage.bmp", "load", "",
     "RLE4 claiming 4 GiB of data in 253 bytes: only what the file holds is decoded"},
    {"extra/rle_overflow.bmp", "load", "", "absolute run longer than the row: clipped"},
};

std::vector<SuiteCase> LoadCases() {
    std::vector<SuiteCase> cases;
    std::ifstream table(test::CorporaDir() / "bmpsuite" / "expected.tsv");
    // Without the table, a single placeholder case with outcome "skip" is returned instead of an
    // empty list.
    if (!table) return {{"corpora missing", "skip", "", ""}};
    std::string line;
    // The first line holds column names and is read only to be discarded.
    std::getline(table, line);  // column names
    while (std::getline(table, line)) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        SuiteCase c;
        // Fields are split on tabs in the order file, outcome, reference, note. A row with fewer
        // tabs leaves its trailing fields empty.
        std::getline(fields, c.file, '\t');
        std::getline(fields, c.outcome, '\t');
        std::getline(fields, c.reference, '\t');
        std::getline(fields, c.note, '\t');
        // Table paths are relative to the bmpsuite folder. The prefix puts them on the same
        // footing as kExtraCases, whose paths are already relative to the corpora folder.
        c.file = "bmpsuite/" + c.file;
        cases.push_back(c);
    }
    cases.insert(cases.end(), std::begin(kExtraCases), std::end(kExtraCases));
    return cases;
}

// Builds each case's test name from its path. "extra/Bad_width.bmp" loses ".bmp" and becomes
// "extra_Bad_width". A table file has "bmpsuite/" stripped first, and every character that is not
// a letter or digit, such as a slash, becomes an underscore.
std::string CaseName(const testing::TestParamInfo<SuiteCase>& info) {
    std::string name = info.param.file;
    if (name.ends_with(".bmp")) name.resize(name.size() - 4);
    if (name.starts_with("bmpsuite/")) name.erase(0, 9);
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

void Load(const SuiteCase& c, TBitmap& picture, TBitmap& mask) {
    TFileStream file((test::CorporaDir() / c.file).string(), fmOpenRead | fmShareDenyWrite);
    // Any exception from opening or decoding reaches the caller, where the outcome branch decides
    // whether it is expected.
    LoadBmp(file, picture, &mask);
}

// Bits of red, green and blue as the picture stores them: the colour reader
// widens 5- and 6-bit channels by repeating their top bits, so the top bits
// of its 8-bit value are the stored channel.
std::array<int, 3> StoredChannelBits(TPixelFormat format) {
    // Example: a 15-bit red of 0b10110 reads back as 0b10110101, which is 181. Shifting right by 3
    // returns 0b10110, so the reference is narrowed the same way before comparing.
    if (format == pf15bit) return {5, 5, 5};
    if (format == pf16bit) return {5, 6, 5};
    return {8, 8, 8};
}

void ExpectEqualsReference(const SuiteCase& c, const TBitmap& picture, const TBitmap& mask) {
    const auto ref = test::DecodePngFile(test::CorporaDir() / "bmpsuite" / "ref" / c.reference);
    ASSERT_EQ(picture.Width(), ref.width);
    ASSERT_EQ(picture.Height(), ref.height);
    // Exact match unless the case's note contains "may differ by 1". That allowance applies to
    // mask values and to colour channels alike.
    const int tolerance = c.note.find("may differ by 1") != std::string::npos ? 1 : 0;
    bool refHasAlpha = false;
    // The reference counts as having alpha if any pixel's alpha byte, every fourth byte from
    // offset 3, is not 255.
    for (std::size_t i = 3; i < ref.rgba.size(); i += 4) refHasAlpha |= ref.rgba[i] != 255;
    if (refHasAlpha) {
        ASSERT_FALSE(mask.Empty()) << "the reference has alpha, the loader gave no mask";
        // A mask must be an 8-bit, 256-entry palette bitmap of the picture's size, one byte per
        // pixel.
        ASSERT_EQ(mask.PixelFormat(), pf8bit);
        ASSERT_EQ(mask.Width(), ref.width);
        ASSERT_EQ(mask.Height(), ref.height);
        ASSERT_NE(mask.Palette(), nullptr);
        EXPECT_EQ(mask.Palette()->palPalEntry.size(), 256u);
    } else {
        EXPECT_TRUE(mask.Empty()) << "an opaque picture must come without a mask";
    }
    const std::array<int, 3> bits = StoredChannelBits(picture.PixelFormat());
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(ref.width) * 3);
    int mismatches = 0;
    // Both loops stop once five mismatches are recorded, so a wholly wrong picture yields five
    // failures rather than one per pixel.
    for (int y = 0; y < ref.height && mismatches < 5; ++y) {
        ReadRowRgb(picture, y, rgb);
        for (int x = 0; x < ref.width && mismatches < 5; ++x) {
            const std::uint8_t* want = ref.Pixel(x, y);
            if (refHasAlpha) {
                const int stored = mask.ScanLine(y)[x];
                // The mask holds the inverse of alpha. Reference alpha 255 expects mask 0, and
                // alpha 0 expects 255.
                if (std::abs(stored - (255 - want[3])) > tolerance) {
                    ADD_FAILURE() << "mask at " << x << "," << y << ": " << stored
                                  << ", reference alpha " << int{want[3]};
                    ++mismatches;
                }
                // Colour is not compared where the reference is fully transparent.
                if (want[3] == 0) continue;
            }
            for (int ch = 0; ch < 3; ++ch) {
                // Narrow stored channels are compared at their own width.
                const int shift = 8 - bits[static_cast<std::size_t>(ch)];
                // The loaded colour comes from ReadRowRgb's row of three bytes per pixel, in red,
                // green, blue order.
                const int got = rgb[static_cast<std::size_t>(x) * 3 + ch] >> shift;
                const int expected = want[ch] >> shift;
                if (std::abs(got - expected) > tolerance) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << ch << ": " << got
                                  << ", reference " << expected;
                    ++mismatches;
                }
            }
        }
    }
}

class BmpSuite : public testing::TestWithParam<SuiteCase> {};

// Dispatches on the case's outcome. "ref" compares with the PNG, "load" only requires a decodable,
// consistently sized picture, and "fail" requires refusal.
TEST_P(BmpSuite, LoadsAsExpected) {
    KELVO_REQUIRE_CORPORA();
    const SuiteCase& c = GetParam();
    SCOPED_TRACE(c.file + ": " + c.note);
    TBitmap picture;
    TBitmap mask;
    if (c.outcome == "ref") {
        ASSERT_NO_THROW(Load(c, picture, mask));
        ExpectEqualsReference(c, picture, mask);
    } else if (c.outcome == "load") {
        ASSERT_NO_THROW(Load(c, picture, mask));
        EXPECT_FALSE(picture.Empty());
        // The pixel store must hold exactly Stride() bytes for each of Height() rows.
        EXPECT_EQ(picture.PixelStore().size(),
                  static_cast<std::size_t>(picture.Stride()) * picture.Height());
    } else if (c.outcome == "fail") {
        // Refusal must be an EInvalidGraphic carrying exactly the loader's message and must leave
        // the picture empty.
        EXPECT_THROW_MSG_EQ(Load(c, picture, mask), EInvalidGraphic,
                            "ビットマップイメージが不正です");
        EXPECT_TRUE(picture.Empty());
    } else if (c.outcome == "either") {
        // Here any of three results passes: a non-empty picture, an EInvalidGraphic with the
        // loader's message, or an EReadError. Any other exception fails the test.
        try {
            Load(c, picture, mask);
            EXPECT_FALSE(picture.Empty());
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), "ビットマップイメージが不正です");
        } catch (const EReadError&) {
        }
    } else {
        FAIL() << "unknown outcome " << c.outcome;
    }
}

// Cases come from expected.tsv plus kExtraCases, and CaseName supplies each test's name.
INSTANTIATE_TEST_SUITE_P(Corpora, BmpSuite, testing::ValuesIn(LoadCases()), CaseName);

}  // namespace
}  // namespace kelvo
