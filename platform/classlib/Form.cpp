/*
 * Runs a form from creation to destruction: it keeps caption, colour, hint and state settings,
 * shows the form plainly or modally, and routes closing through OnClose. Settings live in the form
 * and reach the window at once if it exists, otherwise when CreateWindowObject builds it.
 * Visibility and state changes meet in VisibleChanged, which picks how the window appears.
 * Destruction by request goes through a posted message, and a shared alive flag tells a running
 * modal loop that its form is gone.
 */
#include "platform/classlib/Form.h"

#include <algorithm>

#include "platform/classlib/Application.h"
#include "platform/classlib/Exception.h"
#include "platform/classlib/FormWindow.h"

namespace {

// The class library's own message asking a form for its destruction.
constexpr UINT CM_RELEASE = 0xB021;

}  // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner), alive_(std::make_shared<bool>(true)) {
    SetVisible(false);
    SetBounds(0, 0, 320 + FrameWidth, 240 + FrameHeight);
    SetMessageHandler(WM_SIZE, &TForm::WMSize);
    SetMessageHandler(WM_CLOSE, &TForm::WMClose);
    SetMessageHandler(WM_KEYDOWN, &TForm::WMKeyDown);
    SetMessageHandler(CM_RELEASE, &TForm::CMRelease);
}

// The flag is cleared first; ShowModal holds its own reference to it, so it can still be read
// after the form is gone.
TForm::~TForm() {
    *alive_ = false;
    DestroyHandle();
}

void TForm::FormDataRead() {
    if (OldCreateOrder) DoCreate();
}

void TForm::AfterConstruction() {
    if (!OldCreateOrder) DoCreate();
}

void TForm::DoCreate() {
    if (created_) return;
    // Set before the handler runs, so that a nested call or a handler that throws cannot make
    // OnCreate run twice.
    created_ = true;
    // An error in the handler is the application's to show; the form is
    // made all the same.
    try {
        if (OnCreate) OnCreate(this);
    } catch (const std::exception& error) {
        if (!Application) throw;
        Application->HandleException(error);
    }
}

void TForm::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (FormWindow* window = TopWindow()) window->SetCaption(caption_);
}

void TForm::SetColor(TColor color) {
    color_ = color;
    if (FormWindow* window = TopWindow()) window->SetColor(color_);
}

void TForm::SetShowHint(bool show) {
    showHint_ = show;
    if (FormWindow* window = TopWindow()) window->SetShowHint(showHint_);
}

void TForm::SetWindowState(TWindowState state) {
    // While the form is hidden the state is only stored; VisibleChanged applies it at the next
    // showing.
    if (state == windowState_) return;
    windowState_ = state;
    if (Visible() && TopWindow()) VisibleChanged();
}

void TForm::SetClientSize(int32_t width, int32_t height) {
    SetBounds(Left(), Top(), width + FrameWidth, height + FrameHeight);
}

TRect TForm::ClientRect() const { return TRect{0, 0, std::max(ClientWidth(), 0), std::max(ClientHeight(), 0)}; }

void TForm::Show() {
    // A window shown maximized or minimized is centred too: its restored
    // place is where it comes back to.
    if (!Visible() && Position == poScreenCenter) PlaceOnScreen();
    Handle();
    if (Visible())
        VisibleChanged();  // to the front again
    else
        SetVisible(true);
}

void TForm::Hide() { SetVisible(false); }

TModalResult TForm::ShowModal() {
    if (Visible() || modal_) throw Exception("Cannot make a visible window modal");
    if (!Application) throw Exception("No application object to run a modal window");
    std::shared_ptr<bool> alive = alive_;
    ModalResult = mrNone;
    // Set before Show, because VisibleChanged passes it on to ShowFront.
    modal_ = true;
    Show();
    do {
        Application->HandleMessage();
        // Handling a message may have deleted this form, so nothing but the local flag may be
        // touched before this return.
        if (!*alive) return mrCancel;
        // Termination ends the loop without CloseModal, so OnClose is not asked and cannot keep
        // the form open.
        if (Application->Terminated)
            ModalResult = mrCancel;
        else if (ModalResult != mrNone)
            CloseModal();
    } while (ModalResult == mrNone);
    modal_ = false;
    Hide();
    return ModalResult;
}

void TForm::CloseModal() {
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) {
        // Clearing the result keeps the loop in ShowModal running.
        ModalResult = mrNone;
        return;
    }
    if (action == caFree) Release();
}

void TForm::Close() {
    if (modal_) {
        // The modal loop runs OnClose once it sees the result.
        ModalResult = mrCancel;
        return;
    }
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    switch (action) {
        case caNone:
            return;
        case caHide:
            Hide();
            return;
        case caMinimize:
            SetWindowState(wsMinimized);
            return;
        case caFree:
            // Off screen at once; destroyed when the release is handled.
            Hide();
            Release();
            return;
    }
}

// Posted rather than run directly, so that the handler that asked for it can return before the
// form is deleted.
void TForm::Release() { PostMessageA(Handle(), CM_RELEASE, 0, 0); }

std::unique_ptr<ControlWindow> TForm::CreateWindowObject(HWND handle) {
    std::unique_ptr<FormWindow> window = NewFormWindow(handle);
    window->SetCaption(caption_);
    window->SetColor(color_);
    window->SetShowHint(showHint_);
    return window;
}

void TForm::BoundsChanged() {
    if (Window()) Window()->SetBounds(Left(), Top(), std::max(ClientWidth(), 0), std::max(ClientHeight(), 0));
}

void TForm::VisibleChanged() {
    FormWindow* window = TopWindow();
    if (!window) return;
    if (!Visible())
        window->Hide();
    else if (windowState_ == wsMinimized)
        window->ShowMinimized();
    else
        window->ShowFront(windowState_ == wsMaximized, modal_);
}

FormWindow* TForm::TopWindow() const { return static_cast<FormWindow*>(Window()); }

void TForm::PlaceOnScreen() {
    Handle();
    TRect area = TopWindow()->WorkArea();
    int32_t left = area.Left + (area.Right - area.Left - Width()) / 2;
    int32_t top = area.Top + (area.Bottom - area.Top - Height()) / 2;
    // In an area from 0 to 1920, a width of 800 gives left 560; a width of 2000 gives -40, raised
    // to 0 so that the left edge stays reachable.
    SetBounds(std::max(left, area.Left), std::max(top, area.Top), Width(), Height());
}

void TForm::WMSize(TMessage& message) {
    // Width is in the low word, height in the high: 0x00F00140 is 320 by 240. Unsigned, so that
    // the shift brings in no sign bits.
    auto size = static_cast<uint32_t>(message.LParam);
    TakeReportedSize(static_cast<int32_t>(size & 0xFFFF) + FrameWidth, static_cast<int32_t>(size >> 16) + FrameHeight);
}

void TForm::WMClose(TMessage&) { Close(); }

void TForm::WMKeyDown(TMessage& message) {
    auto key = static_cast<uint16_t>(message.WParam);
    auto shift = static_cast<TShiftState>(message.LParam & 0xFFFF);
    bool atFormItself = (message.LParam & KeyAtFormItself) != 0;
    if ((KeyPreview || atFormItself) && OnKeyDown) OnKeyDown(this, key, shift);
    message.Result = key;
}

void TForm::CMRelease(TMessage&) { delete this; }
