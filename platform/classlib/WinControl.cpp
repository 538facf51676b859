#include "platform/classlib/WinControl.h"

#include <algorithm>

TWinControl::TWinControl(TComponent* owner) : TControl(owner) { SetMessageHandler(WM_SIZE, &TWinControl::WMSize); }

TWinControl::~TWinControl() {
    // The children leave without being arranged again in what is left.
    aligning_ = true;
    while (!controls_.empty()) controls_.back()->SetParent(nullptr);
    DestroyHandle();
}

HWND TWinControl::Handle() {
    if (!handle_) CreateHandle();
    return handle_;
}

void TWinControl::CreateHandle() {
    if (Parent()) {
        Parent()->Handle();
        // Making the parent's window made this one's too.
        if (handle_) return;
    }
    HWND handle = AllocateWindowHandle(this);
    try {
        window_ = CreateWindowObject(handle);
    } catch (...) {
        ReleaseWindowHandle(handle);
        throw;
    }
    handle_ = handle;
    PlaceWindow();
    // A window shows with everything inside it.
    for (TControl* control : controls_) control->ParentWindowCreated();
}

void TWinControl::PlaceWindow() {
    window_->SetParentWindow(Parent() ? Parent()->Window() : nullptr);
    // Through the override: a form's window takes its client size.
    BoundsChanged();
    window_->SetVisible(ShowsWindow());
}

void TWinControl::DestroyHandle() {
    if (!handle_) return;
    // The handle goes first, so that whatever the toolkit reports while the
    // windows are taken down reaches no control.
    ReleaseWindowHandle(handle_);
    handle_ = 0;
    for (TControl* control : controls_) control->ParentWindowDestroyed();
    window_.reset();
}

void TWinControl::SetParent(TWinControl* parent) {
    if (parent == Parent()) return;
    TControl::SetParent(parent);
    if (!parent) {
        DestroyHandle();
        return;
    }
    // Inside a parent that has its window, a control has its own.
    if (!handle_) {
        if (parent->HandleAllocated()) CreateHandle();
        return;
    }
    parent->Handle();
    PlaceWindow();
}

std::unique_ptr<ControlWindow> TWinControl::CreateWindowObject(HWND handle) { return NewControlWindow(handle); }

void TWinControl::BoundsChanged() {
    if (window_) window_->SetBounds(Left(), Top(), Width(), Height());
}

void TWinControl::VisibleChanged() {
    if (window_) window_->SetVisible(ShowsWindow());
}

void TWinControl::ReceiveMessage(TMessage& message) { WndProc(message); }

void TWinControl::WMSize(TMessage& message) {
    auto size = static_cast<uint32_t>(message.LParam);
    TakeReportedSize(static_cast<int32_t>(size & 0xFFFF), static_cast<int32_t>(size >> 16));
}

void TWinControl::InsertControl(TControl* control) {
    controls_.push_back(control);
    ControlBoundsChanged(control);
    if (control->Align() != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* control) {
    auto found = std::find(controls_.begin(), controls_.end(), control);
    if (found == controls_.end()) return;
    controls_.erase(found);
    ControlBoundsChanged(control);
    if (control->Align() != alNone) Realign();
}
