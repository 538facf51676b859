/*
 * Forwards a control's bounds, visibility and paint requests to a toolkit surface that exists only
 * while the parent has a window. Without a surface those requests do nothing; MakeWindow reads the
 * current bounds and visibility, so changes made meanwhile still take effect.
 */
#include "platform/classlib/GraphicControl.h"

#include "platform/classlib/WinControl.h"

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

TGraphicControl::~TGraphicControl() {
    // The surface goes before the control's parts, so no paint or mouse
    // event reaches a half-destroyed control.
    window_.reset();
}

void TGraphicControl::SetParent(TWinControl* parent) {
    if (parent == Parent()) return;
    // The surface lies inside the old parent's window, so it goes before the parent changes.
    window_.reset();
    TControl::SetParent(parent);
    if (parent && parent->HandleAllocated()) MakeWindow();
}

void TGraphicControl::Repaint() {
    if (window_) window_->Repaint();
}

void TGraphicControl::Invalidate() {
    if (window_) window_->Invalidate();
}

void TGraphicControl::BoundsChanged() {
    if (window_) window_->SetBounds(Left(), Top(), Width(), Height());
}

void TGraphicControl::VisibleChanged() {
    if (window_) window_->SetVisible(Visible());
}

void TGraphicControl::ParentWindowCreated() {
    if (!window_) MakeWindow();
}

void TGraphicControl::ParentWindowDestroyed() { window_.reset(); }

void TGraphicControl::MakeWindow() {
    window_ = NewGraphicWindow(this, Parent()->Window());
    window_->SetBounds(Left(), Top(), Width(), Height());
    window_->SetVisible(Visible());
}
