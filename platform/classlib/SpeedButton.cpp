/*
 * Keeps caption, enabled and flat state in the control, so the setters work with or without a
 * window and CreateWindowObject can give a new window the same look. A press arrives as CN_COMMAND
 * and becomes Click.
 */
#include "platform/classlib/SpeedButton.h"

#include "platform/classlib/BarWindows.h"

TSpeedButton::TSpeedButton(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 23, 22);
    SetMessageHandler(CN_COMMAND, &TSpeedButton::CNCommand);
}

TSpeedButton::~TSpeedButton() { DestroyHandle(); }

void TSpeedButton::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (ButtonWindow* button = Button()) button->SetText(caption_);
}

void TSpeedButton::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (ButtonWindow* button = Button()) button->SetEnabled(enabled_);
}

void TSpeedButton::SetFlat(bool flat) {
    flat_ = flat;
    if (ButtonWindow* button = Button()) button->SetFlat(flat_);
}

std::unique_ptr<ControlWindow> TSpeedButton::CreateWindowObject(HWND handle) {
    std::unique_ptr<ButtonWindow> button = NewButtonWindow(handle);
    button->SetText(caption_);
    button->SetEnabled(enabled_);
    button->SetFlat(flat_);
    return button;
}

// The static cast relies on CreateWindowObject making a ButtonWindow; callers test for null, which
// means no window yet.
ButtonWindow* TSpeedButton::Button() const { return static_cast<ButtonWindow*>(Window()); }

void TSpeedButton::CNCommand(TMessage&) {
    // The stored flag decides, so a command reaching a disabled button is dropped.
    if (enabled_) Click();
}
