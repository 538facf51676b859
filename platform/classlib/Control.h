#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "platform/classlib/Component.h"
#include "platform/winapi/Messages.h"

class TWinControl;

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Input as the class library reports it: Windows virtual-key codes and a
// shift state built from the keyboard's modifiers and the mouse buttons held.
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
enum TShiftFlag : uint16_t {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64
};
using TShiftState = uint16_t;  // or-ed TShiftFlag
enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y)>;
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y,
                                          TDragState State, bool& Accept)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int32_t X, int32_t Y)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;

// Where a control sits inside its parent's client area: where it stands
// (none), along the top or bottom edge at its own height, or in the rest.
enum TAlign : uint8_t { alNone, alTop, alBottom, alClient };

// A control: a component with a place inside a windowed parent, bounds and
// visibility, and message handlers chosen by message number. Its bounds are
// read through the accessors and changed through the setters, which keep
// the toolkit's window in step.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    // Places the control inside the parent, or takes it out (none).
    virtual void SetParent(TWinControl* parent);

    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    void SetLeft(int32_t left) { SetBounds(left, top_, width_, height_); }
    void SetTop(int32_t top) { SetBounds(left_, top, width_, height_); }
    void SetWidth(int32_t width) { SetBounds(left_, top_, width, height_); }
    void SetHeight(int32_t height) { SetBounds(left_, top_, width_, height); }
    // A change of size runs Resize (and OnResize) before this returns.
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    TAlign Align() const { return align_; }
    // The parent arranges its aligned children again at once.
    void SetAlign(TAlign align);

    TNotifyEvent OnResize;
    // The mouse events; the toolkit's mouse input raises them through the
    // event funnel. Drags start only from the program's own code.
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TDragDropEvent OnDragDrop;
    TDragOverEvent OnDragOver;
    TEndDragEvent OnEndDrag;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    // The toolkit's mouse input, in control coordinates; each raises its
    // event when that is set. A press and release of the left button inside
    // the control is a click.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void MouseMove(TShiftState shift, int32_t x, int32_t y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void Click();
    virtual void DblClick();

    // Hands the message to this control's handlers at once and gives the
    // result; no window is needed.
    LRESULT Perform(UINT message, WPARAM wParam, LPARAM lParam);
    // Every message of the control passes here; the default dispatches it.
    virtual void WndProc(TMessage& message);
    // Calls the handler registered for the message's number, or
    // DefaultHandler when there is none.
    void Dispatch(TMessage& message);
    // Messages without a handler: Result 0.
    virtual void DefaultHandler(TMessage& message);

protected:
    using TMessageHandler = std::function<void(TMessage&)>;
    // Registers the handler of one message number; a later registration of
    // the same number (a derived control's) replaces the earlier one.
    void SetMessageHandler(UINT message, TMessageHandler handler);
    template <class Control>
    void SetMessageHandler(UINT message, void (Control::*handler)(TMessage&)) {
        Control* self = static_cast<Control*>(this);
        SetMessageHandler(message, [self, handler](TMessage& m) { (self->*handler)(m); });
    }

    // After a change of size; raises OnResize when it is set.
    virtual void Resize();
    // After the setters changed bounds or visibility; windowed controls
    // move their window.
    virtual void BoundsChanged() {}
    virtual void VisibleChanged() {}
    // Takes a size that the window reports without moving the window back.
    void TakeReportedSize(int32_t width, int32_t height);
    // The parent's window was made or is going: controls with a window or a
    // surface inside it make or drop theirs.
    virtual void ParentWindowCreated() {}
    virtual void ParentWindowDestroyed() {}

private:
    friend class TWinControl;

    void WMMouse(TMessage& message);

    TWinControl* parent_ = nullptr;
    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool visible_ = true;
    // A left press inside the control waits for its release to be a click.
    bool clicked_ = false;
    TAlign align_ = alNone;
    std::unordered_map<UINT, TMessageHandler> handlers_;
};
