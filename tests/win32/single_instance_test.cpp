#include "win32/single_instance.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

COPYDATASTRUCT Message(ULONG_PTR tag, std::vector<std::uint8_t>& data) {
    return {tag, static_cast<DWORD>(data.size()), data.empty() ? nullptr : data.data()};
}

TEST(SingleInstanceTest, HandedOverNamesComeBackAsSent) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"C:\\a.bmp"},
        {"C:\\\xE7\x94\xBB\xE5\x83\x8F\\\xE8\xB5\xA4\xE3\x81\x84 \xE8\x8A\xB1.bmp",
         "\\\\server\\share\\b.BMP", "D:\\\xF0\x9F\x98\x80.bmp"},
    };
    for (const auto& files : cases) {
        std::vector<std::uint8_t> data = EncodeHandOver(files);
        const COPYDATASTRUCT message = Message(0x4B454C56, data);
        EXPECT_EQ(DecodeHandOver(message), files);
    }
}

TEST(SingleInstanceTest, OtherOrMalformedMessagesAreNoHandOver) {
    std::vector<std::uint8_t> good = EncodeHandOver({"C:\\a.bmp"});
    EXPECT_EQ(DecodeHandOver(Message(1, good)), std::nullopt);  // another program's tag

    std::vector<std::uint8_t> unended = {'C', ':', '\\', 'a'};
    std::vector<std::uint8_t> emptyName = {'C', 0, 0};
    for (auto* data : {&unended, &emptyName})
        EXPECT_EQ(DecodeHandOver(Message(0x4B454C56, *data)), std::nullopt);
    const COPYDATASTRUCT noData{0x4B454C56, 4, nullptr};
    EXPECT_EQ(DecodeHandOver(noData), std::nullopt);
}

TEST(SingleInstanceTest, RelativeNamesAreNotHandedOver) {
    // A relative name means nothing in another process: the program keeps it,
    // at once, without looking for a window.
    EXPECT_FALSE(HandOverToRunningWindow({"C:\\a.bmp", "b.bmp"}));
}

TEST(SingleInstanceTest, OneClaimAtATime) {
    const TSingleInstance first;
    const TSingleInstance second;
    // The test program may run beside a Kelvo; the second never claims either way.
    EXPECT_FALSE(second.Claimed());
}

TEST(SingleInstanceTest, OnlyProcessesOfThisUserAreHandedFiles) {
    EXPECT_TRUE(ProcessOfThisUser(::GetCurrentProcessId()));
    // A child of this program runs as its user.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    wchar_t command[] = L"cmd.exe /c exit 0";
    ASSERT_TRUE(::CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                 nullptr, nullptr, &startup, &child));
    EXPECT_TRUE(ProcessOfThisUser(child.dwProcessId));
    ::WaitForSingleObject(child.hProcess, INFINITE);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    // The idle process, and one that cannot be opened, are nobody's to trust.
    EXPECT_FALSE(ProcessOfThisUser(0));
    EXPECT_FALSE(ProcessOfThisUser(0xFFFFFFF0));
}

}  // namespace
}  // namespace kelvo
