// Section "option": defaults, the order keys are written in, a failed write;
// the batch's encoder options from the dialog's item indexes; the item index rule.
#include "core/option_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/convert_options.h"
#include "core/item_index.h"
#include "tests/support/expect_message.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

// Reads the file's raw bytes in binary mode, so expected texts compare line ends byte for byte.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(OptionSettings, ReadsDefaultsAndStoredValues) {
    test::TempDir dir;
    TIniFile ini(dir.File("kelvo.ini"));
    // With no file every key has its default: Filter 0, CompressLevel 2, InterlaceType 0,
    // AdjustTimeStamp true.
    EXPECT_EQ(ReadOptionSettings(ini), (TOptionSettings{0, 2, 0, true}));
    // The file is written after ini was made, and the next read through the same object still sees
    // it.
    std::ofstream(dir.File("kelvo.ini"))
        << "[option]\nFilter=$5\nCompressLevel=x\nInterlaceType=0x1\nAdjustTimeStamp=0\n";
    // $5 and 0x1 are hex for 5 and 1, x is no integer so CompressLevel keeps its default 2, and
    // AdjustTimeStamp=0 reads as false.
    EXPECT_EQ(ReadOptionSettings(ini), (TOptionSettings{5, 2, 1, false}));
}

TEST(OptionSettings, WritesItsKeysInOrderAndStopsAtAFailure) {
    test::TempDir dir;
    TIniFile ini(dir.File("kelvo.ini"));
    WriteOptionSettings(ini, {3, 1, 1, false});
    // Keys are written as Filter, CompressLevel, AdjustTimeStamp, InterlaceType, which differs
    // from the struct's field order, where interlace comes before the time stamp flag.
    EXPECT_EQ(ReadText(dir.File("kelvo.ini")),
              "[option]\nFilter=3\nCompressLevel=1\nAdjustTimeStamp=0\nInterlaceType=1\n");

    TIniFile nowhere(dir.File("missing/kelvo.ini"));
    EXPECT_THROW_MSG_EQ(WriteOptionSettings(nowhere, {}), EIniFileException,
                        dir.File("missing/kelvo.ini") + " に書き込めません");
}

TEST(ConvertOptions, ItemIndexesBecomeEncoderOptions) {
    struct Case {
        int filter, compress, interlace;
        TConvertOptions expected;
    };
    // Filter and interlace indexes pass through unchanged, while compression items 0, 1 and 2 give
    // levels 1, -1 and 9.
    const Case cases[] = {
        {0, 0, 0, {0, 1, 0, true}},
        {1, 1, 1, {1, -1, 1, true}},
        {5, 2, 0, {5, 9, 0, true}},
        // A group without a selection counts as its default item.
        {-1, -1, -1, {0, 9, 0, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OptionsFromItemIndexes(c.filter, c.compress, c.interlace, true), c.expected)
            << c.filter << ' ' << c.compress << ' ' << c.interlace;
    }
    EXPECT_FALSE(OptionsFromItemIndexes(0, 0, 0, false).AdjustTimeStamp);
}

TEST(ItemIndex, ClampsToNoSelectionOrTheLastItem) {
    // Anything below -1 becomes -1, and anything from count up becomes count - 1, so index 3 of 2
    // items gives 1; static_assert shows the function can run at compile time.
    static_assert(ClampItemIndex(-5, 6) == -1);
    static_assert(ClampItemIndex(-1, 6) == -1);
    static_assert(ClampItemIndex(0, 6) == 0);
    static_assert(ClampItemIndex(5, 6) == 5);
    static_assert(ClampItemIndex(6, 6) == 5);
    static_assert(ClampItemIndex(9, 6) == 5);
    static_assert(ClampItemIndex(3, 2) == 1);
    SUCCEED();
}

}  // namespace
}  // namespace kelvo
