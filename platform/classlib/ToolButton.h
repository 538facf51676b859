#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/classlib/WinControl.h"

class ButtonWindow;

enum TToolButtonStyle : uint8_t { tbsButton, tbsCheck, tbsDivider };

// A button of a tool bar: a push button, a check button (grouped with its
// grouped neighbours: pressing one sets it down and raises the others, and
// pressing the one that is down leaves it down), or a divider between
// groups. It shows the glyph ImageIndex of its tool bar's Images and its
// Hint as tool-tip; the tool bar places it.
class TToolButton : public TWinControl {
public:
    explicit TToolButton(TComponent* owner);
    ~TToolButton() override;

    TToolButtonStyle Style() const { return style_; }
    void SetStyle(TToolButtonStyle style);
    // Grouped check buttons next to each other form one group.
    bool Grouped = false;
    bool Down() const { return down_; }
    // Setting a grouped button down raises the others of its group; no
    // OnClick runs.
    void SetDown(bool down);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int32_t ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int32_t index);
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);

    // A check button changes Down first, then OnClick runs.
    void Click() override;
    // The tool bar's glyphs or flatness changed.
    void UpdateLook();

protected:
    std::unique_ptr<ControlWindow> CreateWindowObject(HWND handle) override;

private:
    ButtonWindow* Button() const;
    void ShowLook(ButtonWindow& button) const;
    void RaiseGroupOthers();
    void CNCommand(TMessage& message);

    TToolButtonStyle style_ = tbsButton;
    bool down_ = false;
    bool enabled_ = true;
    int32_t imageIndex_ = -1;
    std::string hint_;
};
