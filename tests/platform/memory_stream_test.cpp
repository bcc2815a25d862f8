/*
 * Tests TMemoryStream's growth on write, its reads, seeks and size changes, and checks that short
 * reads and short writes raise errors carrying their exact messages.
 */
#include "platform/memory_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/exceptions.h"
#include "tests/support/expect_message.h"
#include "tests/support/failing_stream.h"

namespace kelvo {
namespace {

TEST(MemoryStream, GrowsOnWriteAndExposesItsBlock) {
    TMemoryStream stream;
    stream.WriteBuffer("hello", 5);
    // Seeking 2 back from the end of 5 bytes puts the position at 3, so the 7-byte write
    // overwrites "lo" and grows the block to 10 bytes.
    stream.Seek(-2, TSeekOrigin::soEnd);
    stream.WriteBuffer("LOWORLD", 7);
    ASSERT_EQ(stream.Size(), 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), 10), "helLOWORLD");
    EXPECT_EQ(stream.Position(), 10);
}

TEST(MemoryStream, ShortReadRaisesReadError) {
    TMemoryStream stream;
    stream.WriteBuffer("abc", 3);
    stream.SetPosition(1);
    char two[2];
    stream.ReadBuffer(two, 2);
    EXPECT_EQ(std::string(two, 2), "bc");
    EXPECT_THROW_MSG_EQ(stream.ReadBuffer(two, 1), EReadError, "ストリームからの読み込みエラー");
}

TEST(MemoryStream, SeekBeforeStartIsRefusedAndSetSizeClampsPosition) {
    TMemoryStream stream;
    stream.WriteBuffer("abcdef", 6);
    // A seek that would land at -4 is refused: the position stays at 6, and 6 is returned.
    EXPECT_EQ(stream.Seek(-10, TSeekOrigin::soCurrent), 6);
    // Shrinking to 2 bytes pulls the position back from 6 to the new end.
    stream.SetSize(2);
    EXPECT_EQ(stream.Position(), 2);
}

TEST(FailingWriteStream, ShortWriteRaisesWriteError) {
    test::TFailingWriteStream stream(4);
    stream.WriteBuffer("abc", 3);
    EXPECT_THROW_MSG_EQ(stream.WriteBuffer("de", 2), EWriteError, "ストリームへの書き込みエラー");
}

}  // namespace
}  // namespace kelvo
