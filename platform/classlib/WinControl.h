#pragma once

#include <memory>
#include <vector>

#include "platform/classlib/Control.h"
#include "platform/classlib/ControlWindow.h"
#include "platform/classlib/Graphics.h"

// A control with a window of its own and a window handle, through which
// PostMessageA and SendMessageA reach its message handlers. The window is
// made on demand: the first time the handle is asked for, or when the
// parent's window is made. It goes when the control is destroyed or taken
// out of its parent, and a later request makes a new one with a new handle.
class TWinControl : public TControl, public MessageReceiver {
public:
    explicit TWinControl(TComponent* owner);
    // Its child controls leave it (and lose their windows) first; they stay
    // alive for their owners to destroy. The handle lives until this
    // destructor runs: a derived control whose destructor does more than
    // free memory calls DestroyHandle first, so that no message reaches a
    // half-destroyed control.
    ~TWinControl() override;

    // The window handle; makes the window (and the parents' windows) when
    // there is none yet.
    HWND Handle();
    bool HandleAllocated() const { return handle_ != 0; }
    // Lets the window go, and those of the child controls: messages to the
    // old handle are dropped from now on.
    void DestroyHandle();

    void SetParent(TWinControl* parent) override;

    int32_t ControlCount() const { return static_cast<int32_t>(controls_.size()); }
    // The child controls in the order they were placed.
    TControl* Controls(int32_t index) const { return controls_.at(index); }

    // The toolkit window, or none before the handle is made (for the backend
    // and for kinds of control that place windows inside this one).
    ControlWindow* Window() const { return window_.get(); }

    // The area its aligned children share, in its own coordinates.
    virtual TRect ClientRect() const;
    // Arranges the aligned children in the client area: along the top and
    // bottom edges in the order of their places, then the rest to the
    // client ones. A change of the control's size does it before OnResize.
    void Realign();

protected:
    // Makes the toolkit window for the new handle; kinds of control with a
    // window of their own kind override it.
    virtual std::unique_ptr<ControlWindow> CreateWindowObject(HWND handle);
    // Whether the window is on screen: a visible control inside a parent. A
    // window without a parent stays hidden; forms decide on their own.
    virtual bool ShowsWindow() const { return Visible() && Parent(); }
    void BoundsChanged() override;
    void VisibleChanged() override;
    void ParentWindowCreated() override { Handle(); }
    void ParentWindowDestroyed() override { DestroyHandle(); }
    // A child control moved or changed its size (scroll ranges follow it).
    virtual void ControlBoundsChanged(TControl*) {}
    void Resize() override;

private:
    friend class TControl;

    void ReceiveMessage(TMessage& message) override;
    void CreateHandle();
    void PlaceWindow();
    void WMSize(TMessage& message);
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);

    HWND handle_ = 0;
    std::unique_ptr<ControlWindow> window_;
    std::vector<TControl*> controls_;
    bool aligning_ = false;
};
