// Starts the built program on a real X display without a window manager (run
// under xvfb-run): its window shows at its design size, closes through the
// window manager protocol (WM_DELETE_WINDOW) and leaves its placement in the
// settings file beside the program; started with files on its command line,
// it converts them, names that are not UTF-8 included. The program is copied
// into a temporary folder first, so its settings file lands there.
#include <X11/Xlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/bmp_files.h"
#include "tests/app/smoke/x11_session.h"

namespace {

namespace fs = std::filesystem;
using namespace kelvo::xtest;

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
    const std::string program = (dir / "kelvo").string();
    fs::copy_file(argv[1], program);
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

    XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return checks.Finish();
}
