#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/desktop/Image.h"

// An X window's id.
using XWindowId = unsigned long;

struct WindowGeometry {
    int X = 0;  // on the screen
    int Y = 0;
    int Width = 0;
    int Height = 0;
};

// The test's own connection to the private display. It reads what the
// screen shows (windows, their titles and states, pixels) through Xlib, and
// drives the program as a user would through xdotool, whose key presses and
// clicks come from the X server's test extension and so reach the program
// like a real keyboard's and mouse's.
class XSession {
public:
    // Throws std::runtime_error when the display cannot be opened.
    explicit XSession(const std::string& display);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    const std::string& DisplayName() const { return name_; }

    // The first visible top-level window of the process whose title matches
    // the regular expression, found by xdotool within the time; 0 if none.
    XWindowId FindWindow(pid_t pid, const std::string& titlePattern, std::chrono::milliseconds limit);
    // The process's top-level windows that the window manager shows now.
    std::vector<XWindowId> ShownWindows(pid_t pid);
    std::string Title(XWindowId window);
    // The window manager's state atoms of the window (_NET_WM_STATE_...).
    std::vector<std::string> States(XWindowId window);
    bool Maximised(XWindowId window);
    WindowGeometry Geometry(XWindowId window);
    XWindowId ActiveWindow();
    // The window that has the keyboard focus in the X server.
    XWindowId FocusedWindow();
    // What the window shows now, its own pixels with everything over it.
    Image Capture(XWindowId window);
    // The screen's pixel size.
    int ScreenWidth();
    int ScreenHeight();

    // Asks the window manager to close the window, as its close box does.
    void RequestClose(XWindowId window);
    // Asks the window manager to restore a maximized window, as its
    // maximize button does a second time.
    void Restore(XWindowId window);
    // Gives the window the keyboard focus and raises it.
    void Activate(XWindowId window);
    // Presses keys by their X names ("Escape", "Next", "ctrl+Next") on the
    // window that has the focus.
    void Keys(const std::string& keys);
    // Types text into the window that has the focus.
    void Type(const std::string& text);
    // Clicks the left button at a point of the window.
    void Click(XWindowId window, int x, int y);
    // Moves the pointer to a point of the window.
    void MovePointer(XWindowId window, int x, int y);
    // The text of a message box: its user selects the message (a triple
    // click on it, which takes the whole paragraph) and the box gives the
    // selection as the toolkit does on X.
    std::string MessageText(XWindowId box);

    // The Xlib connection, for measurements that watch the server directly.
    void* Handle() const { return display_; }

private:
    std::string Run(const std::string& command);
    unsigned long Intern(const char* name);

    std::string name_;
    void* display_ = nullptr;
};
