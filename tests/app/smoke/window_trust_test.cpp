// The real program on an X display (run under xvfb-run) on a system shared
// with other users. A stop signal during a large conversion ends it as
// kelvo-convert ends: status 128 + the signal, no temporary file left, the old
// PNG kept. A hand-over channel another local user planted (a listener at the
// old place in the shared temporary folder, a runtime folder of theirs, a
// listener of theirs in the user's own folder) is never told the files: the
// program shows its own window and converts them itself.
#include <X11/Xlib.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/app/smoke/x11_session.h"
#include "tests/support/bmp_files.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;
using namespace kelvo::xtest;

const std::string kOldPng = "the old PNG";

// True while the program holds a file in `folder` other than `source` open:
// the PNG is being written.
bool Writing(pid_t pid, const fs::path& folder, const fs::path& source) {
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (error) continue;
        if (target.parent_path() == folder && target != source) return true;
    }
    return false;
}

bool TemporaryLeft(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".kelvo-")) return true;
    }
    return false;
}

std::string SignalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        case SIGINT:
            return "SIGINT";
    }
    return std::to_string(signal);
}

std::string StatusText(int status) {
    if (status == -1) return "still running";
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

// A listener of another user (kUnprivilegedId) on a local socket: it takes
// connections without answering, as a program that only wants the names would.
class ForeignListener {
public:
    explicit ForeignListener(const std::string& path) {
        int ready[2], go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            Listen(path, ready[1], go[0]);
        }
        ::close(ready[1]);
        ::close(go[0]);
        fromChild_ = ready[0];
        toChild_ = go[1];
        char answer = 0;
        listening_ = ::read(fromChild_, &answer, 1) == 1 && answer == 'L';
    }
    ~ForeignListener() {
        if (toChild_ >= 0) ::close(toChild_);
        if (fromChild_ >= 0) ::close(fromChild_);
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
    }
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;

    bool Listening() const { return listening_; }

    // The bytes the program sent before now, through every connection it made.
    long BytesReceived() {
        long bytes = -1;
        if (::write(toChild_, "g", 1) != 1) return -1;
        if (::read(fromChild_, &bytes, sizeof bytes) != sizeof bytes) return -1;
        return bytes;
    }

private:
    [[noreturn]] static void Listen(const std::string& path, int ready, int go) {
        const bool dropped = ::setgroups(0, nullptr) == 0 &&
                             ::setresgid(kelvo::test::kUnprivilegedId, kelvo::test::kUnprivilegedId,
                                         kelvo::test::kUnprivilegedId) == 0 &&
                             ::setresuid(kelvo::test::kUnprivilegedId, kelvo::test::kUnprivilegedId,
                                         kelvo::test::kUnprivilegedId) == 0;
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        const bool listening =
            dropped && server >= 0 &&
            ::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::chmod(path.c_str(), 0777) == 0 && ::listen(server, 16) == 0;
        if (::write(ready, listening ? "L" : "-", 1) != 1 || !listening) ::_exit(1);
        char order = 0;
        while (::read(go, &order, 1) == 1) {
            // What the connections waiting in the backlog carried, without blocking.
            long bytes = 0;
            ::fcntl(server, F_SETFL, O_NONBLOCK);
            for (int client; (client = ::accept4(server, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
                char buffer[4096];
                for (ssize_t n; (n = ::read(client, buffer, sizeof buffer)) > 0;) bytes += n;
                ::close(client);
            }
            if (::write(ready, &bytes, sizeof bytes) != sizeof bytes) break;
        }
        ::_exit(0);
    }

    pid_t child_ = -1;
    int fromChild_ = -1;
    int toChild_ = -1;
    bool listening_ = false;
};

// The display's part of a channel's name, as the program writes it.
std::string DisplayPart() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string display = wayland && *wayland ? wayland : std::getenv("DISPLAY");
    for (char& c : display) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return display;
}

void SetRuntimeDir(const std::optional<fs::path>& folder) {
    if (folder)
        ::setenv("XDG_RUNTIME_DIR", folder->c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

// Starts the program with a small bitmap while `listener` waits: it must show
// its own window, convert the file and tell the listener nothing.
void StartBesidePlantedListener(Display* display, const std::string& program,
                                const fs::path& folder, ForeignListener& listener,
                                const std::string& where, Checks& checks) {
    std::error_code ignored;
    fs::remove(folder / "small.png", ignored);
    Program kelvo(program, {"small.bmp"}, folder.string());
    Window window = 0;
    checks.Check(kelvo.Started() && WaitUntil([&] {
                     return (window = FindWindow(display, kelvo.Pid(), "Kelvo")) != 0;
                 }),
                 where + ": the program shows its own window");
    checks.Check(WaitUntil([&] { return fs::exists(folder / "small.png"); }),
                 where + ": and converts the file itself");
    if (window) SendDelete(display, window);
    checks.Check(kelvo.WaitForCleanExit(), where + ": and closes as before");
    const long bytes = listener.BytesReceived();
    checks.Check(bytes == 0, where + ": the other user's listener received " +
                                 std::to_string(bytes) + " bytes");
}

}  // namespace

int main(int argc, char** argv) {
    Display* display = OpenTestDisplay(argc, argv);
    if (!display) return 2;
    const std::string scratch = ScratchCopyOfProgram("kelvo-trust", argv[1]);
    if (scratch.empty()) return 2;
    const fs::path dir = scratch;
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    const std::string program = (dir / "kelvo").string();
    Checks checks;

    // Stop signals during a large conversion, and one while the window is idle.
    const fs::path large = dir / "large";
    fs::create_directory(large);
    const fs::path big = large / "big.bmp";
    kelvo::test::WriteBmpFile(big.string(), kelvo::test::MakeTestPicture(6000, 6000, 4, false),
                              false);
    struct StopCase {
        int signal;
        bool twice;
    };
    for (const StopCase stop : {StopCase{SIGTERM, false}, StopCase{SIGHUP, false},
                                StopCase{SIGINT, false}, StopCase{SIGTERM, true}}) {
        const std::string what = SignalName(stop.signal) + (stop.twice ? " twice" : "");
        std::ofstream(large / "big.png", std::ios::binary) << kOldPng;
        Program kelvo(program, {"big.bmp"}, large.string());
        checks.Check(kelvo.Started() && WaitUntil([&] { return Writing(kelvo.Pid(), large, big); }),
                     what + ": the program writes the large PNG");
        ::kill(kelvo.Pid(), stop.signal);
        if (stop.twice) ::kill(kelvo.Pid(), stop.signal);
        const int status = kelvo.WaitForStatus();
        checks.Check(WIFEXITED(status) && WEXITSTATUS(status) == 128 + stop.signal,
                     what + " during the conversion ends it with status " +
                         std::to_string(128 + stop.signal) + " (" + StatusText(status) + ")");
        checks.Check(!TemporaryLeft(large), what + ": no temporary file is left");
        checks.Check(ReadText((large / "big.png").string()) == kOldPng,
                     what + ": the old PNG is kept");
    }
    {
        Program kelvo(program, {}, dir.string());
        Window window = 0;
        WaitUntil([&] { return (window = FindWindow(display, kelvo.Pid(), "Kelvo")) != 0; });
        ::kill(kelvo.Pid(), SIGTERM);
        const int status = kelvo.WaitForStatus();
        checks.Check(
            window && WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM,
            "SIGTERM to an idle window ends it with status 143 (" + StatusText(status) + ")");
    }

    if (::geteuid() != 0) {
        std::printf("SKIP the planted hand-over channels: they need root to play another user\n");
    } else {
        const fs::path pictures = dir / "pictures";
        fs::create_directory(pictures);
        fs::permissions(pictures, fs::perms::all);
        kelvo::test::WriteBmpFile((pictures / "small.bmp").string(),
                                  kelvo::test::MakeTestPicture(6, 6, 5, false), false);
        const uid_t other = kelvo::test::kUnprivilegedId;

        // Where every earlier version listened: in the shared temporary folder.
        {
            SetRuntimeDir(std::nullopt);
            const fs::path old = fs::temp_directory_path() /
                                 ("kelvo-" + std::to_string(::geteuid()) + "-" + DisplayPart());
            std::error_code ignored;
            fs::remove(old, ignored);
            ForeignListener listener(old.string());
            checks.Check(listener.Listening(), "another user listens at " + old.string());
            if (listener.Listening())
                StartBesidePlantedListener(display, program, pictures, listener,
                                           "a listener at the old place", checks);
            fs::remove(old, ignored);
        }
        // A runtime folder that belongs to the other user, with their listener.
        {
            const fs::path runtime = dir / "runtime-of-another";
            fs::create_directory(runtime);
            fs::permissions(runtime, fs::perms::owner_all);
            if (::chown(runtime.c_str(), other, other) != 0) return 2;
            ForeignListener listener((runtime / ("kelvo-" + DisplayPart())).string());
            checks.Check(listener.Listening(), "another user listens in their runtime folder");
            SetRuntimeDir(runtime);
            if (listener.Listening())
                StartBesidePlantedListener(display, program, pictures, listener,
                                           "a runtime folder of another user", checks);
        }
        // The user's own private folder, a listener of the other user moved into
        // it: only the peer's credentials tell it apart.
        {
            const fs::path shared = dir / "shared";
            const fs::path runtime = dir / "runtime";
            fs::create_directory(shared);
            fs::permissions(shared, fs::perms::all);
            fs::create_directory(runtime);
            fs::permissions(runtime, fs::perms::owner_all);
            ForeignListener listener((shared / "s").string());
            fs::rename(shared / "s", runtime / ("kelvo-" + DisplayPart()));
            checks.Check(listener.Listening(), "another user's listener in the user's folder");
            SetRuntimeDir(runtime);
            if (listener.Listening())
                StartBesidePlantedListener(display, program, pictures, listener,
                                           "a listener of another user in a private folder",
                                           checks);
        }
        SetRuntimeDir(std::nullopt);
    }

    XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return checks.Finish();
}
