/*
 * Keeps a scroll bar's state for a box that may have no window yet: while an area exists it holds
 * the true position, otherwise position_ does, until Apply hands it on.
 */
#include "platform/classlib/ControlScrollBar.h"

#include "platform/classlib/ScrollBox.h"

int32_t TControlScrollBar::Position() const {
    if (ScrollBoxArea* area = box_->Area()) return area->ScrollPosition(kind_);
    return position_;
}

void TControlScrollBar::SetPosition(int32_t position) {
    position_ = position;
    if (ScrollBoxArea* area = box_->Area()) {
        area->SetScrollPosition(kind_, position);
        // Read back because the area may clamp: with a range ending at 100, a request for 250
        // stores 100.
        position_ = area->ScrollPosition(kind_);
    }
}

void TControlScrollBar::SetTracking(bool tracking) {
    Tracking = tracking;
    if (ScrollBoxArea* area = box_->Area()) area->SetTracking(kind_, tracking);
}

void TControlScrollBar::Apply(ScrollBoxArea* area) const {
    area->SetTracking(kind_, Tracking);
    area->SetScrollPosition(kind_, position_);
}
