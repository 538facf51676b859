/*
 * Watches and drives windows on one X display by two routes. Window lists, properties, geometry,
 * focus and pixels are read over an Xlib connection that stays open as long as the session. Input
 * and window manager requests go through Run, which starts xdotool, wmctrl or xclip in a shell and
 * waits for it to end. A failed tool shows only as missing output, and a window that has vanished
 * reads as empty or zero, so callers poll for the state they need.
 */
#include "tests/support/desktop/XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "tests/support/desktop/Deadline.h"

namespace {

Display* Dpy(void* handle) { return static_cast<Display*>(handle); }

// Quotes a text for the shell.
std::string Quoted(const std::string& text) {
    // Inside single quotes only the quote itself is special: it closes the string, adds an escaped
    // quote and opens it again, so it's becomes 'it'\''s'.
    std::string result = "'";
    for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// Errors about windows that vanished between listing and reading are
// expected while the program opens and closes its windows.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// A window property as a list of 32-bit items (Xlib hands them out as longs).
std::vector<unsigned long> Property(Display* display, Window window, Atom property, Atom type) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data) {
        // Items of format 8 or 16 are packed as chars or shorts; read as longs they would run past
        // the buffer. A missing property or one of another type leaves the list empty.
        if (format == 32)
            items.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
        XFree(data);
    }
    return items;
}

}  // namespace

XSession::XSession(const std::string& display) : name_(display) {
    display_ = XOpenDisplay(display.c_str());
    if (!display_) throw std::runtime_error("cannot open the X display " + display);
    // The handler holds for the whole process, not just this connection. Xlib's default one would
    // end the test at the first error about a vanished window.
    XSetErrorHandler(IgnoreErrors);
}

XSession::~XSession() {
    if (display_) XCloseDisplay(Dpy(display_));
}

std::string XSession::Run(const std::string& command) {
    std::string text;
    // The command is passed on as it stands, so callers quote any free text in it. The exit status
    // is dropped; a failure looks the same as a tool that printed nothing.
    if (FILE* pipe = popen(("DISPLAY=" + Quoted(name_) + " " + command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
        // Waits for the shell to end, so steps run one after another, such as the move and the
        // click in Click, keep their order.
        pclose(pipe);
    }
    return text;
}

unsigned long XSession::Intern(const char* name) { return XInternAtom(Dpy(display_), name, False); }

XWindowId XSession::FindWindow(pid_t pid, const std::string& titlePattern, std::chrono::milliseconds limit) {
    // xdotool waits for the window itself; timeout bounds that wait.
    std::string seconds = std::to_string(std::max<long>(1, limit.count() / 1000));
    // Whole seconds, rounded down but at least 1, as a time of 0 would switch timeout's limit off:
    // 2500 ms gives 2, 400 ms gives 1.
    std::string found = Run("timeout " + seconds + " xdotool search --sync --onlyvisible --pid " + std::to_string(pid) +
                            " --name " + Quoted(titlePattern));
    // The search prints one id per line; stoul stops at the first line's end, so the first match
    // is taken. No output means that the time ran out.
    return found.empty() ? 0 : std::stoul(found);
}

std::vector<XWindowId> XSession::ShownWindows(pid_t pid) {
    Display* display = Dpy(display_);
    std::vector<XWindowId> result;
    // The window manager keeps this list of the windows it manages; tool-tips and menus that
    // bypass it are not in it.
    for (unsigned long window : Property(display, DefaultRootWindow(display), Intern("_NET_CLIENT_LIST"), XA_WINDOW)) {
        std::vector<unsigned long> owner = Property(display, window, Intern("_NET_WM_PID"), XA_CARDINAL);
        XWindowAttributes attributes{};
        if (owner.empty() || static_cast<pid_t>(owner[0]) != pid) continue;
        // A minimised window stays in the list but is not viewable; one closed since the listing
        // fails the attribute call. Both are left out.
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            result.push_back(window);
    }
    return result;
}

std::string XSession::Title(XWindowId window) {
    Display* display = Dpy(display_);
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, Intern("_NET_WM_NAME"), 0, 4096, False, Intern("UTF8_STRING"), &actualType,
                           &format, &count, &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    // Without a UTF-8 title the older WM_NAME is tried; with neither the title is empty.
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

std::vector<std::string> XSession::States(XWindowId window) {
    Display* display = Dpy(display_);
    std::vector<std::string> names;
    for (unsigned long state : Property(display, window, Intern("_NET_WM_STATE"), XA_ATOM)) {
        if (char* name = XGetAtomName(display, state)) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    return names;
}

bool XSession::Maximised(XWindowId window) {
    std::vector<std::string> states = States(window);
    auto has = [&](const char* name) { return std::find(states.begin(), states.end(), name) != states.end(); };
    // A window maximised in one direction only does not count.
    return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
}

WindowGeometry XSession::Geometry(XWindowId window) {
    Display* display = Dpy(display_);
    XWindowAttributes attributes{};
    WindowGeometry geometry;
    if (!XGetWindowAttributes(display, window, &attributes)) return geometry;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be the window manager's
    // frame; this turns the window's own corner into screen coordinates.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &geometry.X, &geometry.Y, &child);
    geometry.Width = attributes.width;
    geometry.Height = attributes.height;
    return geometry;
}

XWindowId XSession::ActiveWindow() {
    Display* display = Dpy(display_);
    std::vector<unsigned long> active =
        Property(display, DefaultRootWindow(display), Intern("_NET_ACTIVE_WINDOW"), XA_WINDOW);
    return active.empty() ? 0 : active[0];
}

XWindowId XSession::FocusedWindow() {
    Window focus = 0;
    int revert = 0;
    // Asks the server where keys go now, whereas ActiveWindow reads what the window manager last
    // announced; the two can differ while focus changes hands.
    XGetInputFocus(Dpy(display_), &focus, &revert);
    return focus;
}

Image XSession::Capture(XWindowId window) {
    Display* display = Dpy(display_);
    Image image;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return image;
    // The window's pixels as the screen shows them: read through the root
    // window, so that what lies over it (a tool-tip, a dialog) is seen too.
    WindowGeometry at = Geometry(window);
    // XGetImage fails on an area that leaves the screen, so the window is clipped to it. At X -10
    // and width 300, x becomes 0 and width at most 290, and image column 0 is then window column
    // 10.
    int x = std::max(0, at.X), y = std::max(0, at.Y);
    int width = std::min(at.Width - (x - at.X), ScreenWidth() - x);
    int height = std::min(at.Height - (y - at.Y), ScreenHeight() - y);
    if (width <= 0 || height <= 0) return image;
    auto destroy = [](XImage* image) { XDestroyImage(image); };
    std::unique_ptr<XImage, decltype(destroy)> pixels(
        XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap), destroy);
    if (!pixels) return image;
    image.Width = width;
    image.Height = height;
    image.Pixels.resize(static_cast<size_t>(width) * height);
    // XGetPixel copes with the image's depth and byte order; the mask clears the bits above the
    // colour, so that a pixel can be compared with PixelWhite exactly.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            image.Pixels[static_cast<size_t>(row) * width + column] =
                static_cast<uint32_t>(XGetPixel(pixels.get(), column, row)) & 0xFFFFFF;
    return image;
}

int XSession::ScreenWidth() { return DisplayWidth(Dpy(display_), DefaultScreen(Dpy(display_))); }
int XSession::ScreenHeight() { return DisplayHeight(Dpy(display_), DefaultScreen(Dpy(display_))); }

// This is a polite request through the window manager: the program may ask a question first or
// stay open, so the window can still be there on return.
void XSession::RequestClose(XWindowId window) { Run("wmctrl -i -c " + std::to_string(window)); }

void XSession::Restore(XWindowId window) {
    Run("wmctrl -i -r " + std::to_string(window) + " -b remove,maximized_vert,maximized_horz");
}

void XSession::Activate(XWindowId window) { Run("xdotool windowactivate --sync " + std::to_string(window)); }

// The keys are not quoted, so "Tab Return" presses two keys in turn; they must hold nothing that
// the shell treats specially.
void XSession::Keys(const std::string& keys) { Run("xdotool key --delay 20 " + keys); }

// The -- keeps a text that starts with a dash from being read as an option. The text goes to
// whichever window has the focus.
void XSession::Type(const std::string& text) { Run("xdotool type --delay 10 -- " + Quoted(text)); }

void XSession::Click(XWindowId window, int x, int y) {
    MovePointer(window, x, y);
    Run("xdotool click 1");
}

void XSession::MovePointer(XWindowId window, int x, int y) {
    // xdotool's wait for the move would wait for ever on a pointer that is
    // there already.
    Display* display = Dpy(display_);
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    if (XQueryPointer(display, window, &root, &child, &rootX, &rootY, &windowX, &windowY, &buttons) && windowX == x &&
        windowY == y)
        return;
    Run("xdotool mousemove --sync --window " + std::to_string(window) + " " + std::to_string(x) + " " +
        std::to_string(y));
}

// Gets the text by selecting it with the mouse and reading the primary selection, so the box must
// allow its text to be selected. Empty when nothing was read in time.
std::string XSession::MessageText(XWindowId box) {
    std::string text;
    // The box may show before it has painted its text; look again until it has.
    WaitFor(
        std::chrono::seconds(10),
        [&] {
            Image shot = Capture(box);
            // The message is the first band of rows with ink from the top (an
            // icon beside it may run on a little), its buttons lie below a
            // blank row; a click goes on the text's rightmost ink.
            int textX = -1, textY = -1;
            bool inBand = false;
            for (int y = 0; y < shot.Height; ++y) {
                bool ink = false;
                // Going from the right, the first dark pixel is the row's rightmost ink. Rows
                // ending at 180, 200 and 195 leave textX at 200 with the second row's y.
                for (int x = shot.Width - 1; x >= 0; --x)
                    if (Luma(shot.At(x, y)) < 100) {
                        ink = true;
                        if (x > textX) textX = x, textY = y;
                        break;
                    }
                if (ink) inBand = true;
                if (!ink && inBand) break;
            }
            if (textX < 0) return false;
            // One pixel left of the outermost ink keeps the pointer on the text; three quick
            // clicks select more than the single word that two would.
            Run("xdotool mousemove --sync --window " + std::to_string(box) + " " + std::to_string(textX - 1) + " " +
                std::to_string(textY) + " click --repeat 3 --delay 80 1");
            // xclip waits for the selection's owner to answer, hence the limit; an empty answer
            // leads to another round.
            text = Run("timeout 5 xclip -o -selection primary");
            return !text.empty();
        },
        std::chrono::milliseconds(100));
    return text;
}
