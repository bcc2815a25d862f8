// Runs the built program under a real window manager (openbox, started here on
// the display of xvfb-run) and checks the placement of its window's frame,
// decorations included: the first start, a round trip after the window was
// moved and resized, a maximized round trip, and stored positions off the
// screen fitted so that the title bar is on it; then a large conversion, which
// the window manager's pings, a stop by Esc and a close must all get through.
// Exits with 77 (skipped) when openbox is not installed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "tests/app/smoke/x11_session.h"
#include "tests/support/bmp_files.h"

// The process environment, handed to posix_spawnp so that openbox sees the same display as the
// test.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace kelvo::xtest;
using namespace std::chrono_literals;

constexpr int kSkipped = 77;

// An EWMH window manager sets this root property to a single window id; finding it is taken as
// openbox being ready.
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

// EWMH requests go to the root window with both substructure masks, so the window manager that
// redirects the root receives them; XFlush sends them out before the caller starts waiting.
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
    // data[0] holds the gravity in its low byte, bits 8 to 11 mark x, y, width and height as
    // given, and bits 12 and 13 hold the source indication.
    const long northWestGravity = 1, allFourValues = 0xF << 8, fromPager = 2L << 12;
    SendToRoot(display, window, "_NET_MOVERESIZE_WINDOW",
               {northWestGravity | allFourValues | fromPager, left, top, width, height});
}

void SetMaximized(Display* display, Window window, bool maximized) {
    // data[0] is 1 to add both states and 0 to remove them; the 2 after the atoms is the same
    // pager source indication.
    SendToRoot(
        display, window, "_NET_WM_STATE",
        {maximized ? 1 : 0,
         static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
         static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), 2, 0});
}

std::string Desktop(const Rect& frame, bool maximized = false) {
    // The stored file is compared as a whole string, so key order, the Maximized line and the
    // final newline must match what the program writes.
    return "[desktop]\nMaximized=" + std::string(maximized ? "1" : "0") +
           "\nTop=" + std::to_string(frame.top) + "\nLeft=" + std::to_string(frame.left) +
           "\nWidth=" + std::to_string(frame.width) + "\nHeight=" + std::to_string(frame.height) +
           "\n";
}

// Esc pressed in the window, as the keyboard would send it there.
void PressEscape(Display* display, Window window) {
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, XK_Escape);
    // Sent with propagation to the window itself; the keycode comes from the display's own mapping
    // for Escape.
    XSendEvent(display, window, True, KeyPressMask, &event);
    event.xkey.type = KeyRelease;
    XSendEvent(display, window, True, KeyReleaseMask, &event);
    XFlush(display);
}

// A window that went away while being looked at reads as unset or unmapped.
int IgnoreErrors(Display*, XErrorEvent*) {
    // Installed first, so that a BadWindow from a closing window returns here instead of reaching
    // Xlib's default handler, which ends the process.
    return 0;
}

bool Viewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    // XGetWindowAttributes returns zero for a window that no longer exists, and that reads as not
    // viewable.
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The temporary files a conversion writes beside its PNG: named, or (where the
// file system allows) without a name, open in the program only.
bool HasTemporaries(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".tmp") return true;
    std::error_code error;
    // The error-code overloads skip processes whose descriptors cannot be read or that exit
    // mid-scan without throwing; Linux marks the target of an open descriptor whose file was
    // removed with a trailing " (deleted)".
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", error)) {
            const fs::path file = fs::read_symlink(fd.path(), error);
            if (!error && file.parent_path() == folder &&
                file.filename().string().ends_with(" (deleted)"))
                return true;
        }
    }
    return false;
}

// Holds the running program and its window between steps. Each start replaces the program and
// forgets the old window, and each close or exit drops the program, so a start must come before
// the window is used again.
class Session {
public:
    Session(Display* display, std::string program, fs::path dir)
        : display_(display), program_(std::move(program)), dir_(std::move(dir)) {}

    std::string Ini() const { return ReadText((dir_ / "kelvo.ini").string()); }
    void StoreIni(const std::string& text) const {
        std::ofstream((dir_ / "kelvo.ini").string(), std::ios::binary) << text;
    }

    // Starts the program; false when no window showed.
    bool Start() { return StartOn({}, dir_); }
    // Starts the program and waits until its frame is `expected`; the frame it
    // came to, or an empty one when no window showed.
    Rect Start(const Rect& expected) { return Start() ? SettledFrame(expected) : Rect{}; }
    // Waits up to 20 seconds and returns the frame it ends at, matched or not, so a failed check
    // can show the actual placement.
    Rect SettledFrame(const Rect& expected) {
        WaitUntil([&] { return FrameRect(display_, window_) == expected; }, 20s);
        return FrameRect(display_, window_);
    }
    Window window() const { return window_; }
    // Starts the program on files of its command line, in `folder`.
    bool StartOn(const std::vector<std::string>& files, const fs::path& folder) {
        kelvo_.emplace(program_, files, folder.string());
        window_ = 0;
        // The lambda stores each lookup in window_, so it holds the found window, or 0 if none
        // showed before WaitUntil gave up.
        return WaitUntil([&] { return (window_ = FindWindow(display_, kelvo_->Pid(), "Kelvo")); });
    }
    bool WaitForCleanExit() {
        const bool clean = kelvo_ && kelvo_->WaitForCleanExit();
        kelvo_.reset();
        return clean;
    }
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
    Display* display = OpenTestDisplay(argc, argv);
    if (!display) return 2;
    XSetErrorHandler(IgnoreErrors);
    // posix_spawnp takes non-const argument strings, hence the writable arrays.
    char openboxName[] = "openbox";
    char noSession[] = "--sm-disable";
    char* openboxArgv[] = {openboxName, noSession, nullptr};
    pid_t openbox = 0;
    // Any failed spawn is reported as openbox missing and skips the test.
    if (posix_spawnp(&openbox, "openbox", nullptr, nullptr, openboxArgv, environ) != 0) {
        std::printf("openbox is not installed (scripts/install-deps installs it): skipped\n");
        return kSkipped;
    }
    // Waits for openbox to claim the display, so the first start's window is managed from its
    // first mapping.
    if (!WaitUntil([&] { return WindowManagerRunning(display); })) {
        std::printf("openbox did not start managing the display\n");
        return 1;
    }

    // argv[1] is the built program; running a copy in a scratch folder puts kelvo.ini there.
    const std::string scratch = ScratchCopyOfProgram("kelvo-wm", argv[1]);
    if (scratch.empty()) return 2;
    const fs::path dir = scratch;
    const std::string program = (dir / "kelvo").string();
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    Checks checks;
    Session session(display, program, dir);

    // The frame, decorations included, at left 202 and top 114, 561 wide and 363 high; the client
    // inside must then be smaller.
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
    // The frame's excess over the client, from the first start's client and this start's frame at
    // the same placement; with an excess of 8 × 30, a 500 × 320 client gives a 508 × 350 frame.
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
    // A client as wide as the screen is the sign that the maximize took effect; this wait's result
    // is not itself checked.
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
    // The first file has no Width or Height, so the design size stays and only the position is
    // fitted, to 0, 0; the second is pulled back until its right and bottom edges meet the
    // screen's.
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
        // A client that starts below the frame's top shows that the title bar sits above it, on
        // the screen.
        checks.Check(frame.top >= 0 && inside.top > frame.top,
                     "with the title bar on the screen, above the window (" + inside.Text() + ")");
        session.Close();
    }

    // A large conversion under the window manager.
    const fs::path large = dir / "large";
    fs::create_directory(large);
    // A 6000 × 6000 picture keeps the conversion running long enough for pings and a stop.
    kelvo::test::WriteBmpFile((large / "big.bmp").string(),
                              kelvo::test::MakeTestPicture(6000, 6000, 4, false), false);
    const fs::path png = large / "big.png";
    const std::string old = "an older PNG that a stopped conversion keeps";
    std::ofstream(png.string(), std::ios::binary) << old;
    const auto converting = [&] { return HasTemporaries(large); };

    checks.Check(session.StartOn({"big.bmp"}, large) && WaitUntil(converting),
                 "a large bitmap on the command line starts converting");
    std::chrono::milliseconds slowest{0};
    int pings = 0, unanswered = 0;
    // At most five pings, each waiting up to 5 seconds for an answer, ending early once the
    // temporaries are gone.
    while (pings < 5 && converting()) {
        const auto latency = Ping(display, session.window(), 5s);
        if (latency)
            slowest = std::max(slowest, *latency);
        else
            ++unanswered;
        ++pings;
        std::this_thread::sleep_for(100ms);
    }
    checks.Check(pings > 0 && unanswered == 0,
                 "the window answered " + std::to_string(pings - unanswered) + " of " +
                     std::to_string(pings) + " pings while converting, the slowest in " +
                     std::to_string(slowest.count()) + " ms");
    // Sampled before Esc, so the check proves the stop came during the conversion and not after it
    // had ended on its own.
    const bool stillConverting = converting();
    PressEscape(display, session.window());
    checks.Check(stillConverting && WaitUntil([&] { return !converting(); }),
                 "Esc stops the conversion and its temporary file goes");
    checks.Check(ReadText(png.string()) == old, "the old PNG is left as it was");
    checks.Check(Viewable(display, session.window()), "the window stays after the stop");
    checks.Check(session.Close(), "and closes as usual");

    fs::remove(png);
    checks.Check(session.StartOn({"big.bmp"}, large) && WaitUntil(converting),
                 "started again, it converts");
    SendDelete(display, session.window());
    // After a close mid-batch, the window is expected to stay up with this finishing title.
    const bool finishing = WaitUntil(
        [&] {
            return Title(display, session.window()).find("変換の終了を待っています") !=
                   std::string::npos;
        },
        20s);
    checks.Check(finishing && Viewable(display, session.window()),
                 "a close during the batch keeps the window, titled as finishing");
    checks.Check(session.WaitForCleanExit(), "the program ends once the batch has ended");
    const std::string whole = ReadText(png.string());
    // A PNG ends with the IEND chunk type and its 4-byte CRC, so the type sits 8 bytes from the
    // end; the size test keeps that offset in range.
    checks.Check(whole.size() > 12 && whole.compare(whole.size() - 8, 4, "IEND") == 0,
                 "and the PNG is whole");

    // openbox is ended only after the display is closed, then reaped so that no zombie remains.
    XCloseDisplay(display);
    kill(openbox, SIGTERM);
    waitpid(openbox, nullptr, 0);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return checks.Finish();
}
