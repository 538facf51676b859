/*
 * Gives a control its place in a parent, its bounds and its message handling. A message enters
 * through WndProc, and Dispatch looks its number up in the handler table or falls back to
 * DefaultHandler. Mouse messages are registered in the constructor and lead through WMMouse to the
 * virtual mouse methods, which raise the events. Setters store the new state first, then call the
 * change hooks, and a parent realigns its children when an aligned control changes.
 */
#include "platform/classlib/Control.h"

#include "platform/classlib/Exception.h"
#include "platform/classlib/WinControl.h"

namespace {

constexpr const char* ParentLoopError = "A control cannot be placed inside itself";

// Climbs from the container through its parents, counting the container itself, so a control is
// also refused as its own parent.
bool IsInside(const TControl* control, const TWinControl* container) {
    for (const TControl* step = container; step; step = step->Parent())
        if (step == control) return true;
    return false;
}

}  // namespace

TControl::TControl(TComponent* owner) : TComponent(owner) {
    for (UINT message = WM_MOUSEFIRST; message <= WM_MOUSELAST; ++message)
        SetMessageHandler(message, [this](TMessage& m) { WMMouse(m); });
}

// Leaves the parent's list, so the parent keeps no pointer to a destroyed control.
TControl::~TControl() { TControl::SetParent(nullptr); }

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    // Tested before anything changes, so a refused move leaves the control in its old parent. A
    // loop would keep walks up the parent chain from ending.
    if (parent && IsInside(this, parent)) throw Exception(ParentLoopError);
    if (parent_) parent_->RemoveControl(this);
    parent_ = parent;
    if (parent_) parent_->InsertControl(this);
}

void TControl::WMMouse(TMessage& message) {
    auto keys = static_cast<uint32_t>(message.WParam);
    TShiftState shift = 0;
    if (keys & MK_SHIFT) shift |= ssShift;
    if (keys & MK_CONTROL) shift |= ssCtrl;
    if (keys & MK_ALT) shift |= ssAlt;
    if (keys & MK_LBUTTON) shift |= ssLeft;
    if (keys & MK_RBUTTON) shift |= ssRight;
    if (keys & MK_MBUTTON) shift |= ssMiddle;
    // The coordinates are signed 16-bit halves: LParam 0x0010FFFF gives x = -1 and y = 16. Without
    // the signed cast, a point left of the control would read as 65535.
    auto x = static_cast<int16_t>(message.LParam & 0xFFFF);
    auto y = static_cast<int16_t>((message.LParam >> 16) & 0xFFFF);
    switch (message.Msg) {
        case WM_MOUSEMOVE: MouseMove(shift, x, y); break;
        case WM_LBUTTONDOWN: clicked_ = true; MouseDown(mbLeft, shift, x, y); break;
        case WM_RBUTTONDOWN: MouseDown(mbRight, shift, x, y); break;
        case WM_MBUTTONDOWN: MouseDown(mbMiddle, shift, x, y); break;
        // The second press does not set clicked_, so a double click raises Click once, at the
        // first release, and then DblClick.
        case WM_LBUTTONDBLCLK: DblClick(); MouseDown(mbLeft, shift | ssDouble, x, y); break;
        case WM_RBUTTONDBLCLK: MouseDown(mbRight, shift | ssDouble, x, y); break;
        case WM_MBUTTONDBLCLK: MouseDown(mbMiddle, shift | ssDouble, x, y); break;
        case WM_LBUTTONUP: {
            // The right and bottom edges lie outside: at width 80, a release at x = 79 is a click
            // and one at x = 80 is not.
            bool click = clicked_ && x >= 0 && y >= 0 && x < width_ && y < height_;
            clicked_ = false;
            if (click) Click();
            MouseUp(mbLeft, shift, x, y);
            break;
        }
        case WM_RBUTTONUP: MouseUp(mbRight, shift, x, y); break;
        case WM_MBUTTONUP: MouseUp(mbMiddle, shift, x, y); break;
        default: break;
    }
}

void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    // Compared before the fields are overwritten, since Resize runs for a change of size but not
    // for a mere move.
    bool resized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    BoundsChanged();
    if (parent_) parent_->ControlBoundsChanged(this);
    if (resized) Resize();
    // If the realignment sets these same bounds again, the equality test at the top ends the
    // recursion.
    if (align_ != alNone && parent_) parent_->Realign();
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    VisibleChanged();
    if (align_ != alNone && parent_) parent_->Realign();
}

void TControl::SetAlign(TAlign align) {
    if (align == align_) return;
    align_ = align;
    if (parent_) parent_->Realign();
}

// Goes through the virtual WndProc, so a derived control's override sees the message as well.
LRESULT TControl::Perform(UINT message, WPARAM wParam, LPARAM lParam) {
    TMessage performed{message, wParam, lParam, 0};
    WndProc(performed);
    return performed.Result;
}

void TControl::WndProc(TMessage& message) { Dispatch(message); }

void TControl::Dispatch(TMessage& message) {
    auto found = handlers_.find(message.Msg);
    if (found == handlers_.end()) {
        DefaultHandler(message);
        return;
    }
    // A copy, so that a handler may replace its own registration.
    TMessageHandler handler = found->second;
    handler(message);
}

void TControl::DefaultHandler(TMessage& message) { message.Result = 0; }

// Base constructors run first, so a derived constructor's registration for the same number wins.
void TControl::SetMessageHandler(UINT message, TMessageHandler handler) {
    handlers_.insert_or_assign(message, std::move(handler));
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

// Skips BoundsChanged and the parent's realignment; only Resize runs.
void TControl::TakeReportedSize(int32_t width, int32_t height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    Resize();
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}
