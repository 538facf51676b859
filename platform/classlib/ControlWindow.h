#pragma once

#include <cstdint>
#include <memory>

#include "platform/winapi/WinTypes.h"

// What a windowed control asks of the toolkit's window behind it. The
// backend builds it; the window reports its events by the control's handle,
// so nothing reaches a control whose handle is gone.
class ControlWindow {
public:
    virtual ~ControlWindow() = default;

    // Puts this window inside the parent's window, or makes it stand alone
    // (none), where it stays hidden until a form shows it.
    virtual void SetParentWindow(ControlWindow* parent) = 0;
    // Position inside the parent's client area, and outer size.
    virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
    virtual void SetVisible(bool visible) = 0;
};

// The plain window of a windowed control, reporting to the handle.
std::unique_ptr<ControlWindow> NewControlWindow(HWND handle);
