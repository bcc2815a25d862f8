// Runs the built program under a real window manager (openbox, started here on
// the display of xvfb-run) and checks the placement of its window's frame,
// decorations included: the first start, a round trip after the window was
// moved and resized, a maximized round trip, and stored positions off the
// screen fitted so that the title bar is on it. Exits with 77 (skipped) when
// openbox is not installed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "tests/app/smoke/x11_session.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace kelvo::xtest;
using namespace std::chrono_literals;

constexpr int kSkipped = 77;

bool WindowManagerRunning(Display* display) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const bool found =
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &items, &after, &data) == Success &&
        data && items == 1;
    if (data) XFree(data);
    return found;
}

void SendToRoot(Display* display, Window window, const char* message, const long (&data)[5]) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, message, False);
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

// As a pager moves a window: the frame's corner to (left, top), the window
// itself to width × height.
void MoveResize(Display* display, Window window, int left, int top, int width, int height) {
    const long northWestGravity = 1, allFourValues = 0xF << 8, fromPager = 2L << 12;
    SendToRoot(display, window, "_NET_MOVERESIZE_WINDOW",
               {northWestGravity | allFourValues | fromPager, left, top, width, height});
}

void SetMaximized(Display* display, Window window, bool maximized) {
    SendToRoot(
        display, window, "_NET_WM_STATE",
        {maximized ? 1 : 0,
         static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
         static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), 2, 0});
}

std::string Desktop(const Rect& frame, bool maximized = false) {
    return "[desktop]\nMaximized=" + std::string(maximized ? "1" : "0") +
           "\nTop=" + std::to_string(frame.top) + "\nLeft=" + std::to_string(frame.left) +
           "\nWidth=" + std::to_string(frame.width) + "\nHeight=" + std::to_string(frame.height) +
           "\n";
}

class Session {
public:
    Session(Display* display, std::string program, fs::path dir)
        : display_(display), program_(std::move(program)), dir_(std::move(dir)) {}

    std::string Ini() const { return ReadText((dir_ / "kelvo.ini").string()); }
    void StoreIni(const std::string& text) const {
        std::ofstream((dir_ / "kelvo.ini").string(), std::ios::binary) << text;
    }

    // Starts the program; false when no window showed.
    bool Start() {
        kelvo_.emplace(program_, std::vector<std::string>{}, dir_.string());
        window_ = 0;
        return WaitUntil([&] { return (window_ = FindWindow(display_, kelvo_->Pid(), "Kelvo")); });
    }
    // Starts the program and waits until its frame is `expected`; the frame it
    // came to, or an empty one when no window showed.
    Rect Start(const Rect& expected) { return Start() ? SettledFrame(expected) : Rect{}; }
    Rect SettledFrame(const Rect& expected) {
        WaitUntil([&] { return FrameRect(display_, window_) == expected; }, 20s);
        return FrameRect(display_, window_);
    }
    Window window() const { return window_; }
    // Closes through the close box's message; true when the program ended cleanly.
    bool Close() {
        if (window_) SendDelete(display_, window_);
        const bool clean = window_ && kelvo_->WaitForCleanExit();
        kelvo_.reset();
        return clean;
    }

private:
    Display* display_;
    std::string program_;
    fs::path dir_;
    std::optional<Program> kelvo_;
    Window window_ = 0;
};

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
    char openboxName[] = "openbox";
    char noSession[] = "--sm-disable";
    char* openboxArgv[] = {openboxName, noSession, nullptr};
    pid_t openbox = 0;
    if (posix_spawnp(&openbox, "openbox", nullptr, nullptr, openboxArgv, environ) != 0) {
        std::printf("openbox is not installed (scripts/install-deps installs it): skipped\n");
        return kSkipped;
    }
    if (!WaitUntil([&] { return WindowManagerRunning(display); })) {
        std::printf("openbox did not start managing the display\n");
        return 1;
    }

    std::string pattern = (fs::temp_directory_path() / "kelvo-wm-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 2;
    const fs::path dir = pattern;
    const std::string program = (dir / "kelvo").string();
    fs::copy_file(argv[1], program);
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    Checks checks;
    Session session(display, program, dir);

    const Rect design{202, 114, 561, 363};
    Rect frame = session.Start(design);
    checks.Check(frame == design,
                 "first start: the frame is 561 x 363 at 202, 114 (" + frame.Text() + ")");
    const Rect client = ClientRect(display, session.window());
    checks.Check(client.width < design.width && client.height < design.height,
                 "openbox decorates the window (" + client.Text() + " inside the frame)");
    checks.Check(session.Close(), "it closes by its close box");
    checks.Check(session.Ini() == Desktop(design), "the frame is stored:\n" + session.Ini());

    frame = session.Start(design);
    checks.Check(frame == design, "a restart neither moves nor grows it (" + frame.Text() + ")");
    const Rect decorations{frame.left - client.left, frame.top - client.top,
                           frame.width - client.width, frame.height - client.height};
    const Rect moved{300, 200, 500 + decorations.width, 320 + decorations.height};
    MoveResize(display, session.window(), moved.left, moved.top, 500, 320);
    frame = session.SettledFrame(moved);
    checks.Check(frame == moved, "moved and resized to " + frame.Text());
    checks.Check(session.Close(), "it closes");
    checks.Check(session.Ini() == Desktop(moved), "the moved frame is stored:\n" + session.Ini());
    frame = session.Start(moved);
    checks.Check(frame == moved, "and comes back as it was (" + frame.Text() + ")");

    SetMaximized(display, session.window(), true);
    WaitUntil([&] { return ClientRect(display, session.window()).width == screenWidth; }, 20s);
    checks.Check(session.Close(), "it closes maximized");
    checks.Check(session.Ini() == Desktop(moved, true),
                 "its normal frame is stored:\n" + session.Ini());
    session.Start();
    const bool fills =
        WaitUntil([&] { return ClientRect(display, session.window()).width == screenWidth; }, 20s);
    checks.Check(fills, "it comes back maximized");
    SetMaximized(display, session.window(), false);
    frame = session.SettledFrame(moved);
    checks.Check(frame == moved, "restored, it has its normal frame (" + frame.Text() + ")");
    session.Close();

    struct Stored {
        const char* what;
        std::string ini;
        Rect expected;
    };
    const Stored fitted[] = {
        {"a negative stored position", "[desktop]\nTop=-50\nLeft=-80\n", {0, 0, 561, 363}},
        {"a position past the right and bottom edges",
         "[desktop]\nTop=3000\nLeft=5000\nWidth=400\nHeight=300\n",
         {screenWidth - 400, screenHeight - 300, 400, 300}},
    };
    for (const Stored& stored : fitted) {
        session.StoreIni(stored.ini);
        frame = session.Start(stored.expected);
        checks.Check(
            frame == stored.expected,
            std::string(stored.what) + " is fitted onto the screen (" + frame.Text() + ")");
        const Rect inside = ClientRect(display, session.window());
        checks.Check(frame.top >= 0 && inside.top > frame.top,
                     "with the title bar on the screen, above the window (" + inside.Text() + ")");
        session.Close();
    }

    XCloseDisplay(display);
    kill(openbox, SIGTERM);
    waitpid(openbox, nullptr, 0);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return checks.Finish();
}
