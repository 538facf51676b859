/*
 * Measures how far the visible children reach and gives that to the window as the scrolled
 * content's size, when the window is made and again on ControlBoundsChanged.
 */
#include "platform/classlib/ScrollBox.h"

#include <algorithm>

TScrollBox::TScrollBox(TComponent* owner) : TWinControl(owner) {}

TScrollBox::~TScrollBox() {
    // The window's reports would reach the bars of a half-destroyed box.
    DestroyHandle();
}

ScrollBoxArea* TScrollBox::Area() const { return dynamic_cast<ScrollBoxArea*>(Window()); }

std::unique_ptr<ControlWindow> TScrollBox::CreateWindowObject(HWND handle) {
    std::unique_ptr<ControlWindow> window = NewScrollBoxWindow(handle);
    // The area is another base of the same window object, hence the cross cast; ownership stays
    // with the unique_ptr. Area() cannot serve here, as the new window has not been returned yet.
    auto* area = dynamic_cast<ScrollBoxArea*>(window.get());
    TPoint extent = ContentExtent();
    area->SetContentSize(extent.x, extent.y);
    HorzScrollBar.Apply(area);
    VertScrollBar.Apply(area);
    return window;
}

void TScrollBox::ControlBoundsChanged(TControl*) {
    if (ScrollBoxArea* area = Area()) {
        TPoint extent = ContentExtent();
        area->SetContentSize(extent.x, extent.y);
    }
}

TPoint TScrollBox::ContentExtent() const {
    TPoint extent;
    for (int32_t i = 0; i < ControlCount(); ++i) {
        const TControl* control = Controls(i);
        // Hidden children do not stretch the content.
        if (!control->Visible()) continue;
        extent.x = std::max(extent.x, control->Left() + control->Width());
        extent.y = std::max(extent.y, control->Top() + control->Height());
    }
    return extent;
}
