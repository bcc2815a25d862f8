// The BMP Suite's files that have reference renderings, converted by
// kelvo-convert in one run with --verify, then decoded by libpng and compared
// with the references.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/program_run.h"
#include "tests/support/corpora.h"
#include "tests/support/png_oracle.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// `tolerance` is the largest difference allowed per channel between the decoded PNG and the
// reference.
struct RefCase {
    std::string file;       // in the suite
    std::string reference;  // in its ref folder
    int tolerance = 0;
};

// Reads the tab-separated table and skips its header row. Only rows whose outcome column is "ref"
// become cases.
std::vector<RefCase> RefCases() {
    std::vector<RefCase> cases;
    std::ifstream table(test::CorporaDir() / "bmpsuite" / "expected.tsv");
    std::string line;
    std::getline(table, line);  // column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string file, outcome, reference, note;
        std::getline(fields, file, '\t');
        std::getline(fields, outcome, '\t');
        std::getline(fields, reference, '\t');
        std::getline(fields, note, '\t');
        if (outcome != "ref") continue;
        // A bool converted to int, so a note holding "may differ by 1" starts the tolerance at 1.
        cases.push_back({file, reference, note.find("may differ by 1") != std::string::npos});
        // 5- and 6-bit channels reach 8 bits by repeating their top bits in
        // PNG files, by rounding in the references.
        const auto bytes = test::ReadWholeFile(test::CorporaDir() / "bmpsuite" / file);
        // Bytes 28 and 29 hold the bit count, little-endian. For example 0x10, 0x00 gives 16,
        // which sets the tolerance to 1. The size check keeps short files from being read past
        // their end.
        if (bytes.size() > 29 && (bytes[28] | bytes[29] << 8) == 16) cases.back().tolerance = 1;
    }
    return cases;
}

TEST(KelvoConvertBmpSuite, EveryReferenceFileConvertsToItsPixels) {
    KELVO_REQUIRE_CORPORA();
    const std::vector<RefCase> cases = RefCases();
    // An unreadable or empty table would give no cases and pass trivially; this guards against
    // that.
    ASSERT_GE(cases.size(), 50u);
    test::TempDir dir;
    std::vector<std::string> args = {"--verify", "-q", "-j", "2"};
    for (const RefCase& c : cases) {
        // Suite subfolders are flattened into one temporary folder by turning "/" into "_".
        std::string flat = c.file;
        for (char& ch : flat)
            if (ch == '/') ch = '_';
        fs::copy_file(test::CorporaDir() / "bmpsuite" / c.file, dir.Path() / flat);
        args.push_back(dir.File(flat));
    }
    // A single run converts every file, with --verify and two jobs.
    const test::ProgramRun run = test::RunKelvoConvert(args);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const RefCase& c = cases[i];
        SCOPED_TRACE(c.file);
        // Four options come before the files, so file i is args[4 + i]. Its last four characters,
        // ".bmp", become ".png".
        const std::string png = args[4 + i].substr(0, args[4 + i].size() - 4) + ".png";
        ASSERT_TRUE(fs::exists(png));
        const test::RgbaImage got = test::DecodePngFile(png);
        const test::RgbaImage want =
            test::DecodePngFile(test::CorporaDir() / "bmpsuite" / "ref" / c.reference);
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        int mismatches = 0;
        // Stops after three mismatching pixels, so one bad file cannot flood the log.
        for (int y = 0; y < want.height && mismatches < 3; ++y) {
            for (int x = 0; x < want.width && mismatches < 3; ++x) {
                const std::uint8_t* w = want.Pixel(x, y);
                const std::uint8_t* g = got.Pixel(x, y);
                // Colours under full transparency carry nothing.
                const int channels = w[3] == 0 ? 1 : 4;
                for (int ch = 4 - channels; ch < 4; ++ch) {
                    if (std::abs(int{g[ch]} - int{w[ch]}) > c.tolerance) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " channel " << ch << ": "
                                      << int{g[ch]} << ", reference " << int{w[ch]};
                        ++mismatches;
                        // One report per pixel.
                        break;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace kelvo
