// Drops files on an X window the way a file manager does, through the XDND
// protocol: owner of XdndSelection offering text/uri-list, XdndEnter,
// XdndPosition and XdndDrop to the target, waiting for its XdndStatus and
// XdndFinished. Built for the machine that runs the tests, not for Windows.
// usage: xdnd_drop WINDOW X Y FILE...   (X, Y in root coordinates)
// Exit status 0 when the target accepted and finished the drop.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// The highest protocol version this source speaks; Drop uses the lower of this and the target's.
constexpr long kXdndVersion = 5;
// The limit for each wait for a reply.
constexpr auto kPatience = std::chrono::seconds(120);

// XInternAtom with False creates any atom that does not exist yet, so every field holds a usable
// atom.
struct Atoms {
    explicit Atoms(Display* d)
        : aware(XInternAtom(d, "XdndAware", False)),
          enter(XInternAtom(d, "XdndEnter", False)),
          position(XInternAtom(d, "XdndPosition", False)),
          status(XInternAtom(d, "XdndStatus", False)),
          drop(XInternAtom(d, "XdndDrop", False)),
          finished(XInternAtom(d, "XdndFinished", False)),
          selection(XInternAtom(d, "XdndSelection", False)),
          actionCopy(XInternAtom(d, "XdndActionCopy", False)),
          uriList(XInternAtom(d, "text/uri-list", False)),
          targets(XInternAtom(d, "TARGETS", False)) {}
    Atom aware, enter, position, status, drop, finished, selection, actionCopy, uriList, targets;
};

// file:// URIs, every byte outside the unreserved set and "/" percent-encoded.
std::string UriList(const std::vector<std::string>& files) {
    std::string list;
    for (const std::string& file : files) {
        list += "file://";
        // unsigned char keeps bytes above 0x7F positive, so each prints as exactly two hex digits.
        for (const unsigned char c : file) {
            const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                               (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
                               c == '~' || c == '/';
            if (plain) {
                list += static_cast<char>(c);
            } else {
                // "%" and two hex digits, plus the terminating zero.
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", c);
                list += escaped;
            }
        }
        list += "\r\n";
    }
    return list;
}

class Source {
public:
    // The source window is 1×1 and never mapped; it only owns the selection and identifies the
    // source in messages.
    Source(Display* display, Window target, std::vector<std::string> files)
        : display_(display),
          atoms_(display),
          target_(target),
          window_(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)),
          data_(UriList(files)) {}

    std::optional<long> TargetVersion() const {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* value = nullptr;
        // count 0 or no value means the target has no XdndAware property.
        if (XGetWindowProperty(display_, target_, atoms_.aware, 0, 1, False, AnyPropertyType, &type,
                               &format, &count, &after, &value) != Success ||
            !value || count == 0) {
            if (value) XFree(value);
            return std::nullopt;
        }
        // Xlib returns format-32 property data as an array of long.
        const long version = *reinterpret_cast<long*>(value);
        XFree(value);
        return version;
    }

    bool Drop(int x, int y) {
        const auto version = TargetVersion();
        if (!version) return Fail("the target is not XdndAware");
        // A target advertising 3 is spoken to in version 3; one advertising 7 in version 5.
        const long used = *version < kXdndVersion ? *version : kXdndVersion;
        // Owning XdndSelection first makes the target's requests for the data reach this window.
        XSetSelectionOwner(display_, atoms_.selection, window_, CurrentTime);
        // l[1] carries the version in its top byte; bit 0 clear says no more than three types
        // follow, and text/uri-list is the only one.
        Send(atoms_.enter,
             {static_cast<long>(window_), used << 24, static_cast<long>(atoms_.uriList), 0, 0});
        // x goes in the high 16 bits and y in the low: x 100, y 50 gives 0x00640032; l[4] asks for
        // a copy.
        Send(atoms_.position, {static_cast<long>(window_), 0, (long{x} << 16) | (y & 0xFFFF),
                               CurrentTime, static_cast<long>(atoms_.actionCopy)});
        const auto status = WaitFor(atoms_.status);
        if (!status) return Fail("no XdndStatus");
        // Bit 0 of l[1] set means the target accepts a drop at this position.
        if (!(status->data.l[1] & 1)) return Fail("the target refused the drop");
        // l[2] is the timestamp the target uses to ask for the selection's data.
        Send(atoms_.drop, {static_cast<long>(window_), 0, CurrentTime, 0, 0});
        const auto finished = WaitFor(atoms_.finished);
        if (!finished) return Fail("no XdndFinished");
        // Version 5 says whether the drop was taken; earlier ones do not.
        if (used >= 5 && !(finished->data.l[1] & 1))
            return Fail("the target did not take the drop");
        return true;
    }

private:
    static bool Fail(const char* why) {
        std::fprintf(stderr, "xdnd_drop: %s\n", why);
        return false;
    }

    // Every caller passes five values, filling the five longs of a format-32 message.
    void Send(Atom type, std::initializer_list<long> values) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = display_;
        event.xclient.window = target_;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        int i = 0;
        for (const long value : values) event.xclient.data.l[i++] = value;
        // With an empty event mask the event goes to the client that created the target window.
        XSendEvent(display_, target_, False, NoEventMask, &event);
        // Flushed so the message leaves at once rather than sitting in Xlib's buffer during the
        // wait.
        XFlush(display_);
    }

    // Answers requests for the data while it waits for the client message.
    std::optional<XClientMessageEvent> WaitFor(Atom type) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            // Every queued event is drained before sleeping; anything other than the awaited
            // message is dropped.
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                // The target asks for the data after XdndDrop and only then answers XdndFinished,
                // so requests must be served inside the wait or the drop stalls.
                if (event.type == SelectionRequest) Answer(event.xselectionrequest);
                if (event.type == ClientMessage && event.xclient.message_type == type)
                    return event.xclient;
            }
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            // Wakes when the server sends something, or after 200 ms to check the deadline.
            poll(&connection, 1, 200);
        }
        return std::nullopt;
    }

    void Answer(const XSelectionRequestEvent& request) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = request.display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        // When the request names no property, the target atom serves as the property.
        reply.xselection.property = request.property ? request.property : request.target;
        if (request.target == atoms_.uriList) {
            // The URI list goes out as 8-bit data, the whole list at once.
            XChangeProperty(display_, request.requestor, reply.xselection.property, atoms_.uriList,
                            8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data_.data()),
                            static_cast<int>(data_.size()));
        } else if (request.target == atoms_.targets) {
            // Answers TARGETS with the two targets this source can serve.
            const Atom offered[] = {atoms_.targets, atoms_.uriList};
            XChangeProperty(display_, request.requestor, reply.xselection.property, XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(offered), 2);
        } else {
            // A None property in the reply tells the requestor its target was refused.
            reply.xselection.property = None;
        }
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }

    Display* display_;
    Atoms atoms_;
    Window target_;
    Window window_;
    // The URI list, built once at construction and handed out on every request.
    std::string data_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: xdnd_drop WINDOW X Y FILE...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xdnd_drop: no display\n");
        return 2;
    }
    // Base 0 accepts decimal, 0x hexadecimal or octal window ids.
    const Window target = std::strtoul(argv[1], nullptr, 0);
    // Every argument after Y is a file to drop.
    const std::vector<std::string> files(argv + 4, argv + argc);
    Source source(display, target, files);
    // atoi gives 0 for coordinates that are not numbers.
    const bool dropped = source.Drop(std::atoi(argv[2]), std::atoi(argv[3]));
    XCloseDisplay(display);
    return dropped ? 0 : 1;
}
