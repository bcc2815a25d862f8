// Starts the built program on a real X display (run under xvfb-run), finds its
// window, checks that it shows, closes it through the window manager protocol
// (WM_DELETE_WINDOW) and checks that the settings file beside the program then
// holds the window's placement. The program is copied into a temporary folder
// first, so its settings file lands there.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous: the machine may be busy with other builds.
constexpr auto kPatience = 120s;

int passes = 0;
int failures = 0;

void Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    ++(ok ? passes : failures);
}

bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

std::optional<long> CardinalProperty(Display* display, Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(display, name, False);
    std::optional<long> value;
    if (XGetWindowProperty(display, window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1 && format == 32)
        value = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return value;
}

std::string Title(Display* display, Window window) {
    XTextProperty text{};
    std::string title;
    if (XGetWMName(display, window, &text) && text.value) {
        title.assign(reinterpret_cast<char*>(text.value), text.nitems);
        XFree(text.value);
    }
    return title;
}

// The viewable top-level window of process `pid` titled "Kelvo".
Window FindWindow(Display* display, pid_t pid) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (CardinalProperty(display, children[i], "_NET_WM_PID") == pid &&
            Title(display, children[i]) == "Kelvo" &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

bool SupportsDelete(Display* display, Window window, Atom deleteWindow) {
    Atom* protocols = nullptr;
    int count = 0;
    bool supported = false;
    if (XGetWMProtocols(display, window, &protocols, &count)) {
        for (int i = 0; i < count; ++i) supported |= protocols[i] == deleteWindow;
        XFree(protocols);
    }
    return supported;
}

void SendDelete(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s path/to/kelvo\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display (run under xvfb-run)\n");
        return 2;
    }

    std::string pattern = (fs::temp_directory_path() / "kelvo-smoke-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 2;
    const fs::path dir = pattern;
    const fs::path program = dir / "kelvo";
    fs::copy_file(argv[1], program);
    const std::string programPath = program.string();
    char* childArgv[] = {const_cast<char*>(programPath.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, programPath.c_str(), nullptr, nullptr, childArgv, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", programPath.c_str());
        return 2;
    }

    Window window = 0;
    Check(WaitUntil([&] { return (window = FindWindow(display, pid)) != 0; }),
          "the window titled Kelvo shows");
    int status = -1;
    bool ended = false;
    if (window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        Check(attributes.width == 561 && attributes.height == 363,
              "it is 561 x 363 (" + std::to_string(attributes.width) + " x " +
                  std::to_string(attributes.height) + ")");
        const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        Check(SupportsDelete(display, window, deleteWindow), "it takes WM_DELETE_WINDOW");
        SendDelete(display, window);
        ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; });
        Check(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0,
              "the program ends with status 0 after the close");
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }

    std::ifstream ini(dir / "kelvo.ini");
    std::stringstream text;
    text << ini.rdbuf();
    Check(text.str() == "[desktop]\nMaximized=0\nTop=114\nLeft=202\nWidth=561\nHeight=363\n",
          "kelvo.ini holds the five desktop keys:\n" + text.str());

    XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    std::printf("%d passed, %d failed\n", passes, failures);
    return failures == 0 ? 0 : 1;
}
