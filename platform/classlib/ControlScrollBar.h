#pragma once

#include <cstdint>

#include "platform/classlib/ScrollBoxArea.h"

class TScrollBox;

// One scroll bar of a scroll box. Its position is the scrolled offset of the
// content in pixels; it is kept while the box has no window and handed on
// when the window is made.
class TControlScrollBar {
public:
    TControlScrollBar(TScrollBox* box, TScrollBarKind kind) : box_(box), kind_(kind) {}

    int32_t Position() const;
    // Clamped by the toolkit to the bar's range.
    void SetPosition(int32_t position);
    bool Tracking = false;
    void SetTracking(bool tracking);

    // The box's new window takes the bar's state.
    void Apply(ScrollBoxArea* area) const;

private:
    TScrollBox* box_;
    TScrollBarKind kind_;
    int32_t position_ = 0;
};
