/*
 * Holds a range and a position in the control itself, so both can be set before a window exists.
 * The setters store the corrected values first and forward them to the window if there is one, and
 * CreateWindowObject hands the stored values to each new window.
 */
#include "platform/classlib/ProgressBar.h"

#include <algorithm>

#include "platform/classlib/ProgressBarWindow.h"

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 150, 16); }

TProgressBar::~TProgressBar() { DestroyHandle(); }

void TProgressBar::SetRange(int32_t min, int32_t max) {
    min_ = min;
    max_ = std::max(min, max);
    // Shrinking the range pulls the position with it: position 80 becomes 50 under a range of 0 to
    // 50.
    position_ = std::clamp(position_, min_, max_);
    if (ProgressBarWindow* bar = Bar()) {
        bar->SetRange(min_, max_);
        bar->SetPosition(position_);
    }
}

void TProgressBar::SetPosition(int32_t position) {
    position_ = std::clamp(position, min_, max_);
    if (ProgressBarWindow* bar = Bar()) bar->SetPosition(position_);
}

std::unique_ptr<ControlWindow> TProgressBar::CreateWindowObject(HWND handle) {
    std::unique_ptr<ProgressBarWindow> window = NewProgressBarWindow(handle);
    window->SetRange(min_, max_);
    window->SetPosition(position_);
    return window;
}

ProgressBarWindow* TProgressBar::Bar() const { return static_cast<ProgressBarWindow*>(Window()); }
