/*
 * Tests TakeDroppedFiles on drop handles built in memory in the shell's layout, checking the drop
 * point, the order of the names and their conversion from UTF-16 to UTF-8, also for names longer
 * than MAX_PATH with characters no single code page holds.
 */
#include "win32/file_drop.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>

namespace kelvo {
namespace {

// A drop as the shell hands it over: a DROPFILES header, then the wide names,
// each ended by a zero, the list by another.
HDROP MakeDrop(POINT point, const std::vector<std::wstring>& names) {
    // Starts at 1 for the zero ending the list; each name adds its length plus its own zero. Names
    // of 3 and 5 characters give 1 + 4 + 6 = 11.
    std::size_t chars = 1;
    for (const std::wstring& name : names) chars += name.size() + 1;
    const HGLOBAL memory =
        ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* header = static_cast<DROPFILES*>(::GlobalLock(memory));
    // pFiles is the byte offset of the first name from the header's start; the names follow the
    // header directly.
    header->pFiles = sizeof(DROPFILES);
    header->pt = point;
    header->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(header + 1);
    for (const std::wstring& name : names) {
        // Copying size() + 1 characters brings each name's own terminating zero along.
        std::memcpy(text, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
        text += name.size() + 1;
    }
    ::GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

TEST(FileDropTest, NamesComeInShellOrderAsUtf8WithThePoint) {
    const std::wstring folder = L"C:\\\u753B\u50CF \u30D5\u30A9\u30EB\u30C0\\";
    const TDroppedFiles dropped = TakeDroppedFiles(MakeDrop(
        {12, 34}, {folder + L"\u8D64\u3044 \u82B1.bmp", folder + L"b.BMP", folder + L"sub"}));
    EXPECT_EQ(dropped.Point.x, 12);
    EXPECT_EQ(dropped.Point.y, 34);
    // The same folder as UTF-8 bytes, spelled out so the expectation does not depend on the
    // conversion under test.
    const std::string utf8Folder =
        "C:\\\xE7\x94\xBB\xE5\x83\x8F \xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80\\";
    EXPECT_EQ(dropped.Names, (std::vector<std::string>{utf8Folder + "\xE8\xB5\xA4\xE3\x81\x84 "
                                                                    "\xE8\x8A\xB1.bmp",
                                                       utf8Folder + "b.BMP", utf8Folder + "sub"}));
}

// Names are not cut at MAX_PATH characters, nor at a code page's bytes.
TEST(FileDropTest, LongNamesOutsideTheCodePageArriveWhole) {
    std::wstring longName = L"\\\\?\\C:\\";
    for (int i = 0; i < 40; ++i) longName += L"\u30D5\u30A9\u30EB\u30C0\u00E9\u0416\\";
    longName += L"\U0001F338.bmp";
    // In UTF-16 the name has 7 + 40 × 7 + 2 + 4 = 293 units, the last character taking a surrogate
    // pair, so it exceeds MAX_PATH (260).
    ASSERT_GT(longName.size(), std::size_t{MAX_PATH});
    const TDroppedFiles dropped = TakeDroppedFiles(MakeDrop({0, 0}, {longName, L"x.bmp"}));
    ASSERT_EQ(dropped.Names.size(), 2u);
    // Each pass is four 3-byte characters, two 2-byte ones and a separator, 17 bytes; with the
    // 7-byte prefix, 4 bytes for the last character and 4 for the extension: 7 + 680 + 8 = 695.
    EXPECT_EQ(dropped.Names[0].size(), 7 + 40 * (4 * 3 + 2 + 2 + 1) + 4 + 4u);
    // A 4-byte sequence at the end shows the surrogate pair was joined into one code point.
    EXPECT_TRUE(dropped.Names[0].ends_with("\xF0\x9F\x8C\xB8.bmp"));
    EXPECT_EQ(dropped.Names[1], "x.bmp");
}

}  // namespace
}  // namespace kelvo
