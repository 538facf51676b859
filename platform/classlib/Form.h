#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/classlib/Graphics.h"
#include "platform/classlib/WinControl.h"

class FormWindow;

enum TPosition : uint8_t { poDesigned, poScreenCenter };
enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TModalResult = int32_t;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;

// The desktop's colour of buttons and dialog faces.
inline constexpr TColor clBtnFace = 0xF0F0F0;

// The form's own scroll bars. A form scrolls only what stands outside its
// client area unaligned, so with aligned contents they never show.
class TFormScrollBar {
public:
    // The view follows the thumb while it is dragged.
    bool Tracking = false;
};

// A top-level window. Width and Height are the window's outer size with the
// frame the form data was laid out for (ClientWidth plus FrameWidth,
// ClientHeight plus FrameHeight), whatever frame the window manager draws,
// so that the sizes inside read back as the form data computes them.
//
// Made invisible; Show and ShowModal bring it on screen. Close runs OnClose
// and does what its action says: hide, minimize, or release (the form is
// destroyed once the release message is handled; a form released this way
// is made with new). The close box and the window manager's close request
// go through Close too.
//
// The form data of a derived form is read in its constructor, which calls
// FormDataRead at its end; whoever makes a form calls AfterConstruction
// once the rest of its construction is done. OldCreateOrder decides which
// of the two runs OnCreate.
class TForm : public TWinControl {
public:
    static constexpr int32_t FrameWidth = 8;
    static constexpr int32_t FrameHeight = 22;

    explicit TForm(TComponent* owner);
    ~TForm() override;

    void FormDataRead();
    void AfterConstruction();

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool show);
    TWindowState WindowState() const { return windowState_; }
    // Takes effect at once on a form on screen, else when it is shown.
    void SetWindowState(TWindowState state);
    int32_t ClientWidth() const { return Width() - FrameWidth; }
    int32_t ClientHeight() const { return Height() - FrameHeight; }
    void SetClientSize(int32_t width, int32_t height);
    TRect ClientRect() const override;

    TPosition Position = poDesigned;
    // OnKeyDown sees every key that goes down inside the window before the
    // focused control, which receives it afterwards unless Key became 0.
    bool KeyPreview = false;
    bool OldCreateOrder = false;
    TFormScrollBar HorzScrollBar;
    TFormScrollBar VertScrollBar;
    TModalResult ModalResult = mrNone;

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;
    TKeyEvent OnKeyDown;

    // On screen, in front, without waiting.
    void Show();
    void Hide();
    // On screen, the other windows closed to input, until the form closes;
    // gives the ModalResult that ended it (mrCancel for a close).
    TModalResult ShowModal();
    void Close();
    // Asks for the form's destruction once the messages at hand are handled.
    void Release();

protected:
    // Turns false when the form is destroyed: for a handler that lets other
    // messages run (the release among them) and goes on afterwards.
    std::weak_ptr<const bool> LifeToken() const { return alive_; }

    std::unique_ptr<ControlWindow> CreateWindowObject(HWND handle) override;
    bool ShowsWindow() const override { return Visible(); }
    void BoundsChanged() override;
    void VisibleChanged() override;

private:
    FormWindow* TopWindow() const;
    void DoCreate();
    void CloseModal();
    void PlaceOnScreen();
    void WMSize(TMessage& message);
    void WMClose(TMessage& message);
    void WMKeyDown(TMessage& message);
    void CMRelease(TMessage& message);

    std::string caption_;
    TColor color_ = clBtnFace;
    bool showHint_ = false;
    TWindowState windowState_ = wsNormal;
    bool modal_ = false;
    bool created_ = false;
    // False once the form is gone, for a modal loop still running.
    std::shared_ptr<bool> alive_;
};
