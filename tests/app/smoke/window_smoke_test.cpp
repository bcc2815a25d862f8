// Starts the built program on a real X display without a window manager (run
// under xvfb-run): its window shows at its design size, closes through the
// window manager protocol (WM_DELETE_WINDOW) and leaves its placement in the
// settings file beside the program; started with files on its command line,
// it converts them, names that are not UTF-8 included. The program is copied
// into a temporary folder first, so its settings file lands there.
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/app/smoke/x11_session.h"
#include "tests/support/bmp_files.h"

namespace {

namespace fs = std::filesystem;
using namespace kelvo::xtest;

}  // namespace

int main(int argc, char** argv) {
    Display* display = OpenTestDisplay(argc, argv);
    if (!display) return 2;

    const std::string scratch = ScratchCopyOfProgram("kelvo-smoke", argv[1]);
    if (scratch.empty()) return 2;
    const fs::path dir = scratch;
    const std::string program = (dir / "kelvo").string();
    Checks checks;

    {
        Program kelvo(program, {}, dir.string());
        Window window = 0;
        checks.Check(kelvo.Started() && WaitUntil([&] {
                         return (window = FindWindow(display, kelvo.Pid(), "Kelvo")) != 0;
                     }),
                     "the window titled Kelvo shows");
        if (window) {
            const Rect client = ClientRect(display, window);
            checks.Check(client.width == 561 && client.height == 363,
                         "it is 561 x 363 (" + client.Text() + ")");
            checks.Check(SupportsDelete(display, window), "it takes WM_DELETE_WINDOW");
            SendDelete(display, window);
            checks.Check(kelvo.WaitForCleanExit(),
                         "the program ends with status 0 after the close");
        }
    }
    const std::string ini = ReadText((dir / "kelvo.ini").string());
    checks.Check(ini == "[desktop]\nMaximized=0\nTop=114\nLeft=202\nWidth=561\nHeight=363\n",
                 "kelvo.ini holds the five desktop keys:\n" + ini);

    // "テスト.bmp" in Shift_JIS, as archives made on Windows name it, given
    // relative to the program's current folder beside a file that is no bitmap.
    const std::string shiftJis = "\x83\x65\x83\x58\x83\x67";
    fs::create_directory(dir / "pictures");
    kelvo::test::WriteBmpFile((dir / "pictures" / (shiftJis + ".bmp")).string(),
                              kelvo::test::MakeTestPicture(7, 5, 3, false), false);
    std::ofstream((dir / "pictures" / "notes.txt").string()) << "notes";
    {
        Program kelvo(program, {shiftJis + ".bmp", "notes.txt"}, (dir / "pictures").string());
        const fs::path png = dir / "pictures" / (shiftJis + ".png");
        checks.Check(kelvo.Started() && WaitUntil([&] { return fs::exists(png); }),
                     "files on the command line are converted without a drop");
        Window window = 0;
        WaitUntil([&] { return (window = FindWindow(display, kelvo.Pid(), "Kelvo")) != 0; });
        if (window) SendDelete(display, window);
        checks.Check(window && kelvo.WaitForCleanExit(), "and the program closes as before");
    }

    // A large conversion: the window keeps answering the window manager's
    // pings, a second start hands its file to the running program and ends, and
    // a close during the batch keeps the window until the PNG is whole.
    fs::create_directory(dir / "large");
    kelvo::test::WriteBmpFile((dir / "large" / "big.bmp").string(),
                              kelvo::test::MakeTestPicture(6000, 6000, 4, false), false);
    kelvo::test::WriteBmpFile((dir / "large" / "small.bmp").string(),
                              kelvo::test::MakeTestPicture(6, 6, 5, false), false);
    {
        const fs::path big = dir / "large" / "big.png";
        const fs::path small = dir / "large" / "small.png";
        Program kelvo(program, {"big.bmp"}, (dir / "large").string());
        Window window = 0;
        WaitUntil([&] { return (window = FindWindow(display, kelvo.Pid(), "Kelvo")) != 0; });
        checks.Check(window != 0, "the window shows for a large file");
        std::chrono::milliseconds slowest{0};
        int pings = 0;
        bool unanswered = false;
        const auto pingFor = [&](std::chrono::milliseconds span) {
            const auto until = std::chrono::steady_clock::now() + span;
            while (std::chrono::steady_clock::now() < until && !fs::exists(big)) {
                const auto latency = Ping(display, window, std::chrono::seconds(5));
                unanswered |= !latency;
                if (latency) slowest = std::max(slowest, *latency);
                ++pings;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        };
        pingFor(std::chrono::milliseconds(600));
        {
            Program second(program, {"small.bmp"}, (dir / "large").string());
            checks.Check(second.WaitForCleanExit(), "a second start with a file ends at once");
        }
        checks.Check(WaitUntil([&] { return fs::exists(small); }),
                     "and the running program converts its file");
        const bool stillConverting = !fs::exists(big);
        SendDelete(display, window);
        pingFor(std::chrono::milliseconds(400));
        XWindowAttributes attributes{};
        const bool keptDuringBatch =
            fs::exists(big) || (XGetWindowAttributes(display, window, &attributes) &&
                                attributes.map_state == IsViewable);
        checks.Check(stillConverting && !unanswered,
                     "the window answered " + std::to_string(pings) +
                         " pings during the conversion, the slowest in " +
                         std::to_string(slowest.count()) + " ms");
        checks.Check(stillConverting && keptDuringBatch,
                     "a close during the batch keeps the window in sight");
        checks.Check(kelvo.WaitForCleanExit(), "the program ends once the batch has ended");
        const std::string png = ReadText(big.string());
        checks.Check(png.size() > 12 && png.compare(png.size() - 8, 4, "IEND") == 0,
                     "and the large PNG is whole");
    }

    XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return checks.Finish();
}
