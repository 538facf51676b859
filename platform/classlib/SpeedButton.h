#pragma once

#include <memory>
#include <string>

#include "platform/classlib/WinControl.h"

class ButtonWindow;

// A push button with a caption, whose letter after & is its accelerator
// (Alt and the letter press it).
class TSpeedButton : public TWinControl {
public:
    explicit TSpeedButton(TComponent* owner);
    ~TSpeedButton() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool Flat() const { return flat_; }
    void SetFlat(bool flat);

protected:
    std::unique_ptr<ControlWindow> CreateWindowObject(HWND handle) override;

private:
    ButtonWindow* Button() const;
    void CNCommand(TMessage& message);

    std::string caption_;
    bool enabled_ = true;
    bool flat_ = false;
};
