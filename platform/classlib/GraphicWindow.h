#pragma once

#include <cstdint>
#include <memory>

class ControlWindow;
class TGraphicControl;

// What a window-less control asks of the toolkit: a surface inside its
// parent's window on which it paints in the toolkit's paint event, and
// through which the mouse reaches it. It lives while the parent's window
// does and never outlives the control.
class GraphicWindow {
public:
    virtual ~GraphicWindow() = default;

    // Position inside the parent's client area, and size.
    virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
    virtual void SetVisible(bool visible) = 0;
    // Paints now, before this returns (when the surface is on screen).
    virtual void Repaint() = 0;
    // Asks for a paint when the toolkit next paints.
    virtual void Invalidate() = 0;
};

// The surface of the control inside the parent's window.
std::unique_ptr<GraphicWindow> NewGraphicWindow(TGraphicControl* control, ControlWindow* parent);
