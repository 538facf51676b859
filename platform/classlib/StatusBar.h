#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/classlib/WinControl.h"

class TStatusBar;

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

// One panel of a status bar; the last one runs to the bar's right end.
class TStatusPanel {
public:
    explicit TStatusPanel(TStatusBar* bar) : bar_(bar) {}

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    int32_t Width() const { return width_; }
    void SetWidth(int32_t width);
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);

private:
    TStatusBar* bar_;
    TAlignment alignment_ = taLeftJustify;
    int32_t width_ = 50;
    std::string text_;
};

// A bar of text panels side by side, at the bottom of a window.
class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TComponent* owner);
    ~TStatusBar() override;

    TStatusPanel* AddPanel();
    int32_t PanelCount() const { return static_cast<int32_t>(panels_.size()); }
    TStatusPanel* Panels(int32_t index) const { return panels_.at(static_cast<size_t>(index)).get(); }

    // A panel changed: the window shows the panels again.
    void PanelsChanged();

protected:
    std::unique_ptr<ControlWindow> CreateWindowObject(HWND handle) override;
    void Resize() override;

private:
    void ShowPanels(ControlWindow* window) const;

    std::vector<std::unique_ptr<TStatusPanel>> panels_;
};
