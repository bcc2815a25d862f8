#include "win32/single_instance.h"

#include <sddl.h>

#include <chrono>
#include <memory>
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

// The user a process's token names, as the token holds it; empty when the
// process or its token cannot be opened.
std::unique_ptr<std::uint8_t[]> TokenUserOf(HANDLE process) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return nullptr;
    const TOwnedHandle owned(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size < sizeof(TOKEN_USER)) return nullptr;
    auto user = std::make_unique<std::uint8_t[]>(size);
    if (!::GetTokenInformation(token, TokenUser, user.get(), size, &size)) return nullptr;
    return user;
}

PSID SidOf(const std::unique_ptr<std::uint8_t[]>& user) {
    return reinterpret_cast<const TOKEN_USER*>(user.get())->User.Sid;
}

// The claim's name: Local\ is the session, the user's SID the user in it.
std::wstring ClaimName() {
    std::wstring name = L"Local\\io.github.kelvo.Kelvo";
    const auto user = TokenUserOf(::GetCurrentProcess());
    wchar_t* text = nullptr;
    if (user && ::ConvertSidToStringSidW(SidOf(user), &text)) {
        name += L".";
        name += text;
        ::LocalFree(text);
    }
    return name;
}

BOOL CALLBACK CollectKelvoWindow(HWND window, LPARAM context) {
    wchar_t name[32]{};
    ::GetClassNameW(window, name, 32);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (std::wstring_view(name) == kMainWindowClass && process != ::GetCurrentProcessId() &&
        ProcessOfThisUser(process))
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
    // One Kelvo per user on a desktop: another user's claim, made in the same
    // session by "Run as", is under another name.
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, ClaimName().c_str());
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

bool ProcessOfThisUser(DWORD id) {
    DWORD session = 0;
    DWORD ownSession = 0;
    if (!::ProcessIdToSessionId(id, &session) ||
        !::ProcessIdToSessionId(::GetCurrentProcessId(), &ownSession) || session != ownSession)
        return false;
    const TOwnedHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!process.Valid()) return false;
    const auto user = TokenUserOf(process.Get());
    const auto own = TokenUserOf(::GetCurrentProcess());
    return user && own && ::EqualSid(SidOf(user), SidOf(own));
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
