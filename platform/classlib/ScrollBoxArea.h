#pragma once

#include <cstdint>
#include <memory>

#include "platform/winapi/WinTypes.h"

class ControlWindow;

enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };

// What a scroll box asks of its toolkit window beyond a plain window's: the
// scrolled content's size and the two bars. Children's windows go into the
// content, so their positions count from its top left.
class ScrollBoxArea {
public:
    virtual ~ScrollBoxArea() = default;

    virtual void SetContentSize(int32_t width, int32_t height) = 0;
    virtual int32_t ScrollPosition(TScrollBarKind kind) const = 0;
    virtual void SetScrollPosition(TScrollBarKind kind, int32_t position) = 0;
    // With tracking, the content moves while the bar's thumb is dragged;
    // without, when it is let go.
    virtual void SetTracking(TScrollBarKind kind, bool tracking) = 0;
};

// The window of a scroll box, reporting to the handle; it is a ControlWindow
// and a ScrollBoxArea at once.
std::unique_ptr<ControlWindow> NewScrollBoxWindow(HWND handle);
