// What the tests that run the real program on an X display share: starting
// the program, waiting for conditions, finding its window, reading window
// properties and geometry, and closing it as a window manager would.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kelvo::xtest {

// Generous: the machine may be busy with other builds.
constexpr std::chrono::seconds kPatience{120};

// Polls `condition` until it holds or `patience` has passed.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds patience = kPatience);

class Checks {
public:
    void Check(bool ok, const std::string& what);
    // Prints the tally; the exit status for main.
    int Finish() const;

private:
    int passes_ = 0;
    int failures_ = 0;
};

// The first `count` 32-bit values of a CARDINAL property; empty when unset.
std::vector<long> Cardinals(Display* display, Window window, const char* name, int count);
std::string Title(Display* display, Window window);

// The viewable client window of process `pid` with that title, at any depth
// (a window manager puts client windows into frames of its own).
Window FindWindow(Display* display, pid_t pid, const std::string& title);

bool SupportsDelete(Display* display, Window window);
// Asks the window to close, as a close box does.
void SendDelete(Display* display, Window window);

// Pings the window as a window manager does (_NET_WM_PING) and waits for its
// answer: how long it took, or nothing when none came within `patience`.
std::optional<std::chrono::milliseconds> Ping(Display* display, Window window,
                                              std::chrono::milliseconds patience);

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
    std::string Text() const;
};

// The window itself, in root coordinates.
Rect ClientRect(Display* display, Window window);
// The window with the decorations its window manager reports in _NET_FRAME_EXTENTS
// (none without a window manager).
Rect FrameRect(Display* display, Window window);

// A running program: started in `folder` with `args`, killed if still running
// when this ends.
class Program {
public:
    Program(const std::string& path, const std::vector<std::string>& args,
            const std::string& folder);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return pid_; }
    bool Started() const { return pid_ > 0; }
    // True when it ended by itself with status 0 within the patience.
    bool WaitForCleanExit();
    // Its wait status once it ended within the patience; -1 if it did not.
    int WaitForStatus();

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

std::string ReadText(const std::string& path);

// The display of a test started as `test path/to/kelvo`; null, having said why,
// when the program is not named or there is no display.
Display* OpenTestDisplay(int argc, char** argv);

// A new folder in the temporary folder, named from `prefix`, holding a copy of
// `program` as "kelvo", so that the settings file beside it is the test's own;
// empty when it cannot be made.
std::string ScratchCopyOfProgram(const std::string& prefix, const std::string& program);

}  // namespace kelvo::xtest
