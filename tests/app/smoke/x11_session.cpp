#include "tests/app/smoke/x11_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

extern char** environ;

namespace kelvo::xtest {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

void Checks::Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
    ++(ok ? passes_ : failures_);
}

int Checks::Finish() const {
    std::printf("%d passed, %d failed\n", passes_, failures_);
    return failures_ == 0 ? 0 : 1;
}

std::vector<long> Cardinals(Display* display, Window window, const char* name, int count) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    const Atom atom = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, atom, 0, count, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data && format == 32 && items == static_cast<unsigned long>(count)) {
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
    }
    if (data) XFree(data);
    return values;
}

std::string Title(Display* display, Window window) {
    // _NET_WM_NAME is UTF-8; WM_NAME may be compound text past ASCII.
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display, "UTF8_STRING", False), &type, &format,
                           &items, &after, &data) == Success &&
        data && format == 8) {
        std::string title(reinterpret_cast<char*>(data), items);
        XFree(data);
        return title;
    }
    if (data) XFree(data);
    XTextProperty text{};
    std::string title;
    if (XGetWMName(display, window, &text) && text.value) {
        title.assign(reinterpret_cast<char*>(text.value), text.nitems);
        XFree(text.value);
    }
    return title;
}

namespace {

Window FindBelow(Display* display, Window window, pid_t pid, const std::string& title) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        const std::vector<long> owner = Cardinals(display, children[i], "_NET_WM_PID", 1);
        XWindowAttributes attributes{};
        if (!owner.empty() && owner[0] == pid && Title(display, children[i]) == title &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            found = children[i];
        else
            found = FindBelow(display, children[i], pid, title);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

Window FindWindow(Display* display, pid_t pid, const std::string& title) {
    return FindBelow(display, DefaultRootWindow(display), pid, title);
}

bool SupportsDelete(Display* display, Window window) {
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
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

std::optional<std::chrono::milliseconds> Ping(Display* display, Window window,
                                              std::chrono::milliseconds patience) {
    static long serial = 1000;
    const long stamp = ++serial;
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // The answer goes to the root window, as the window manager's messages do.
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    const auto start = std::chrono::steady_clock::now();
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    while (std::chrono::steady_clock::now() - start < patience) {
        while (XPending(display) > 0) {
            XEvent answer{};
            XNextEvent(display, &answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                static_cast<Atom>(answer.xclient.data.l[0]) == ping &&
                answer.xclient.data.l[1] == stamp) {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
}

std::string Rect::Text() const {
    return std::to_string(width) + " x " + std::to_string(height) + " at " + std::to_string(left) +
           ", " + std::to_string(top);
}

Rect ClientRect(Display* display, Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

Rect FrameRect(Display* display, Window window) {
    Rect rect = ClientRect(display, window);
    // left, right, top, bottom
    const std::vector<long> extents = Cardinals(display, window, "_NET_FRAME_EXTENTS", 4);
    if (extents.size() == 4) {
        rect.left -= static_cast<int>(extents[0]);
        rect.top -= static_cast<int>(extents[2]);
        rect.width += static_cast<int>(extents[0] + extents[1]);
        rect.height += static_cast<int>(extents[2] + extents[3]);
    }
    return rect;
}

Program::Program(const std::string& path, const std::vector<std::string>& args,
                 const std::string& folder) {
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

Program::~Program() {
    if (pid_ <= 0 || ended_) return;
    int status = 0;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
}

bool Program::WaitForCleanExit() {
    const int status = WaitForStatus();
    return ended_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int Program::WaitForStatus() {
    int status = -1;
    ended_ = WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    return ended_ ? status : -1;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Display* OpenTestDisplay(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s path/to/kelvo\n", argv[0]);
        return nullptr;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) std::fprintf(stderr, "no X display (run under xvfb-run)\n");
    return display;
}

std::string ScratchCopyOfProgram(const std::string& prefix, const std::string& program) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return {};
    std::error_code error;
    fs::copy_file(program, fs::path(pattern) / "kelvo", error);
    return error ? std::string() : pattern;
}

}  // namespace kelvo::xtest
