#pragma once

#include <memory>

#include "platform/classlib/ControlScrollBar.h"
#include "platform/classlib/Graphics.h"
#include "platform/classlib/WinControl.h"

// A windowed control with a border, two scroll bars and an automatic scroll
// range: the scrolled content always reaches as far as its child controls
// do, whose Left and Top count from the content's top left. Width and
// Height are the outer size, border and bars included.
class TScrollBox : public TWinControl {
public:
    explicit TScrollBox(TComponent* owner);
    ~TScrollBox() override;

    TControlScrollBar HorzScrollBar{this, sbHorizontal};
    TControlScrollBar VertScrollBar{this, sbVertical};

    // The toolkit side, or none before the window is made.
    ScrollBoxArea* Area() const;

protected:
    std::unique_ptr<ControlWindow> CreateWindowObject(HWND handle) override;
    void ControlBoundsChanged(TControl* control) override;

private:
    // How far the visible children reach: the scrolled content's size.
    TPoint ContentExtent() const;
};
