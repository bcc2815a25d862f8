// Where text written to the console in pieces may be cut without splitting a
// character.
#include <gtest/gtest.h>

#include <string>

#include "cli/utf8_cut.h"

namespace kelvo {
namespace {

struct CutCase {
    std::string name;
    std::string bytes;
    std::size_t whole;
};

std::ostream& operator<<(std::ostream& out, const CutCase& c) {
    return out << c.name;
}

class WholeUtf8 : public testing::TestWithParam<CutCase> {};

TEST_P(WholeUtf8, StopsBeforeAnUnfinishedCharacter) {
    EXPECT_EQ(WholeUtf8Length(GetParam().bytes), GetParam().whole);
}

// "あ" is E3 81 82; "😀" is F0 9F 98 80.
INSTANTIATE_TEST_SUITE_P(
    Cuts, WholeUtf8,
    testing::Values(CutCase{"empty", "", 0}, CutCase{"ascii", "abc\n", 4},
                    CutCase{"whole_three_bytes", "a\xE3\x81\x82", 4},
                    CutCase{"three_bytes_lead_only", "a\xE3", 1},
                    CutCase{"three_bytes_two_of_three", "ab\xE3\x81", 2},
                    CutCase{"whole_four_bytes", "\xF0\x9F\x98\x80", 4},
                    CutCase{"four_bytes_three_of_four", "x\xF0\x9F\x98", 1},
                    CutCase{"four_bytes_one_of_four", "xy\xF0", 2},
                    CutCase{"two_bytes_lead_only", "\xC3", 0},
                    // Bytes that start nothing go out as they are, to be replaced.
                    CutCase{"ill_formed_byte", "a\xFF", 2},
                    CutCase{"stray_continuation", "a\x80", 2},
                    CutCase{"continuations_after_whole", "\xE3\x81\x82\x80\x80\x80", 6}),
    [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace kelvo
