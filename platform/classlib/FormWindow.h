#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/classlib/ControlWindow.h"
#include "platform/classlib/Graphics.h"

// What a form asks of its top-level window beyond a control's window. The
// window's size is the form's client area; the frame is the window
// manager's.
class FormWindow : public ControlWindow {
public:
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetColor(TColor color) = 0;
    // Whether tool-tips of the controls inside show.
    virtual void SetShowHint(bool show) = 0;
    // On screen in front of the others, maximized or at its bounds;
    // modal: the other windows take no input while it shows.
    virtual void ShowFront(bool maximized, bool modal) = 0;
    virtual void ShowMinimized() = 0;
    virtual void Hide() = 0;
    // The part of the screen windows may take (without panels and docks).
    virtual TRect WorkArea() const = 0;
};

// Set in a key message's lParam beside the shift state when the form's own
// window, not a control inside it, has the key.
inline constexpr LPARAM KeyAtFormItself = 0x10000;

// The top-level window of a form, reporting to the handle: its size, its
// close requests and the keys that go down inside it.
std::unique_ptr<FormWindow> NewFormWindow(HWND handle);
