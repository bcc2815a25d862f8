#include "win32/single_instance.h"

#include <chrono>
#include <string_view>
#include <thread>

#include "platform/utf8_path.h"
#include "win32/main_window.h"

namespace kelvo {

namespace {

// Tells a hand-over from other programs' WM_COPYDATA: "KELV".
constexpr ULONG_PTR kHandOverTag = 0x4B454C56;
// A first program under load may take seconds to show its window.
constexpr auto kWaitForWindow = std::chrono::seconds(30);
constexpr UINT kAnswerWithinMs = 10000;

BOOL CALLBACK CollectKelvoWindow(HWND window, LPARAM context) {
    wchar_t name[32]{};
    ::GetClassNameW(window, name, 32);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (std::wstring_view(name) == kMainWindowClass && process != ::GetCurrentProcessId())
        reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
    return TRUE;
}

std::vector<HWND> RunningKelvoWindows() {
    std::vector<HWND> windows;
    ::EnumWindows(CollectKelvoWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

enum class TOffer { Taken, Refused };

TOffer Offer(HWND window, std::vector<std::uint8_t>& data) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    // This program was started by the user's action; the running one may come forward.
    ::AllowSetForegroundWindow(process);
    COPYDATASTRUCT message{kHandOverTag, static_cast<DWORD>(data.size()),
                           data.empty() ? nullptr : data.data()};
    DWORD_PTR answer = FALSE;
    const bool answered =
        ::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message),
                              SMTO_ABORTIFHUNG | SMTO_BLOCK, kAnswerWithinMs, &answer) != 0;
    return answered && answer == TRUE ? TOffer::Taken : TOffer::Refused;
}

}  // namespace

TSingleInstance::TSingleInstance() {
    // Local\ is the user's session: one desktop, one Kelvo.
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, L"Local\\io.github.kelvo.Kelvo");
    const DWORD error = ::GetLastError();
    mutex_ = TOwnedHandle(mutex);
    claimed_ = mutex_.Valid() && error != ERROR_ALREADY_EXISTS;
}

bool HandOverToRunningWindow(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        if (!PathFromUtf8(file).is_absolute()) return false;
    }
    std::vector<std::uint8_t> data = EncodeHandOver(files);
    const auto deadline = std::chrono::steady_clock::now() + kWaitForWindow;
    for (;;) {
        const std::vector<HWND> windows = RunningKelvoWindows();
        for (HWND window : windows) {
            if (Offer(window, data) == TOffer::Taken) return true;
        }
        // Windows that refused are finishing; with none, the one holding the
        // claim may not have shown its window yet.
        if (!windows.empty() || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::vector<std::uint8_t> EncodeHandOver(const std::vector<std::string>& files) {
    std::vector<std::uint8_t> data;
    for (const std::string& file : files) {
        data.insert(data.end(), file.begin(), file.end());
        data.push_back(0);
    }
    return data;
}

std::optional<std::vector<std::string>> DecodeHandOver(const COPYDATASTRUCT& message) {
    if (message.dwData != kHandOverTag) return std::nullopt;
    std::vector<std::string> files;
    if (message.cbData == 0) return files;
    if (!message.lpData) return std::nullopt;
    const auto* data = static_cast<const char*>(message.lpData);
    if (data[message.cbData - 1] != '\0') return std::nullopt;
    for (DWORD at = 0; at < message.cbData;) {
        const std::string file(data + at);
        if (file.empty()) return std::nullopt;
        at += static_cast<DWORD>(file.size()) + 1;
        files.push_back(file);
    }
    return files;
}

}  // namespace kelvo
