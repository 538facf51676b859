/*
 * Lays out the visible children in one row and pushes the bar's flat look and images down to its
 * buttons. The property setters and ControlBoundsChanged all end in ArrangeButtons, which stores
 * nothing but the children's bounds and, with AutoSize, the bar's height.
 */
#include "platform/classlib/ToolBar.h"

#include "platform/classlib/BarWindows.h"
#include "platform/classlib/SpeedButton.h"
#include "platform/classlib/ToolButton.h"

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 150, 29); }

TToolBar::~TToolBar() { DestroyHandle(); }

void TToolBar::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    ArrangeButtons();
}

void TToolBar::SetBorderWidth(int32_t width) {
    borderWidth_ = width;
    ApplyMargins();
    ArrangeButtons();
}

void TToolBar::SetFlat(bool flat) {
    flat_ = flat;
    ArrangeButtons();
}

void TToolBar::SetImages(TImageList* images) {
    images_ = images;
    ArrangeButtons();
}

void TToolBar::ArrangeButtons() {
    // Setting a child's bounds below can come back through ControlBoundsChanged; the flag stops
    // that from starting a second layout inside the first. Its guard object clears it on leaving,
    // even by an exception.
    if (arranging_) return;
    arranging_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{arranging_};
    int32_t left = 0;
    for (int32_t i = 0; i < ControlCount(); ++i) {
        TControl* control = Controls(i);
        // Hidden children take no space, so the next one closes the gap.
        if (!control->Visible()) continue;
        int32_t width = control->Width();
        if (auto* button = dynamic_cast<TToolButton*>(control)) {
            if (button->Style() != tbsDivider) width = ButtonWidth;
            button->UpdateLook();
        }
        if (auto* speed = dynamic_cast<TSpeedButton*>(control)) speed->SetFlat(flat_);
        control->SetBounds(left, RowMargin, width, ButtonHeight);
        left += width;
    }
    // With no border and buttons 22 high this gives 2 + 0 + 2 + 22 + 2 = 28; a border of 1 makes
    // it 30.
    if (autoSize_) SetHeight(EdgeHeight + 2 * borderWidth_ + RowMargin + ButtonHeight + RowMargin);
}

std::unique_ptr<ControlWindow> TToolBar::CreateWindowObject(HWND handle) {
    std::unique_ptr<ToolBarWindow> window = NewToolBarWindow(handle);
    // Set on the new window directly, because ApplyMargins works on Window(), which does not hold
    // this one yet.
    window->SetClientMargins(borderWidth_, EdgeHeight + borderWidth_, borderWidth_, borderWidth_);
    return window;
}

void TToolBar::ControlBoundsChanged(TControl*) { ArrangeButtons(); }

void TToolBar::ApplyMargins() {
    if (auto* window = static_cast<ToolBarWindow*>(Window()))
        window->SetClientMargins(borderWidth_, EdgeHeight + borderWidth_, borderWidth_, borderWidth_);
}
