/*
 * Turns a list of panels into positioned views for the status bar's window. A panel setter stores
 * its value and calls back into its bar, which lays out the whole row again, and adding a panel or
 * resizing the bar takes the same path.
 */
#include "platform/classlib/StatusBar.h"

#include <algorithm>

#include "platform/classlib/BarWindows.h"

void TStatusPanel::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    bar_->PanelsChanged();
}

void TStatusPanel::SetWidth(int32_t width) {
    width_ = width;
    bar_->PanelsChanged();
}

void TStatusPanel::SetText(const std::string& text) {
    text_ = text;
    bar_->PanelsChanged();
}

TStatusBar::TStatusBar(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 150, 19); }

TStatusBar::~TStatusBar() { DestroyHandle(); }

TStatusPanel* TStatusBar::AddPanel() {
    panels_.push_back(std::make_unique<TStatusPanel>(this));
    PanelsChanged();
    // The bar keeps ownership, and the pointer stays good when later panels make the vector grow,
    // since only the unique_ptrs move.
    return panels_.back().get();
}

void TStatusBar::PanelsChanged() { ShowPanels(Window()); }

std::unique_ptr<ControlWindow> TStatusBar::CreateWindowObject(HWND handle) {
    std::unique_ptr<StatusBarWindow> window = NewStatusBarWindow(handle);
    ShowPanels(window.get());
    return window;
}

void TStatusBar::Resize() {
    // The last panel's width follows the bar's, so a resize needs a new layout.
    PanelsChanged();
    TWinControl::Resize();
}

void TStatusBar::ShowPanels(ControlWindow* window) const {
    if (!window) return;
    std::vector<StatusPanelView> views;
    int32_t left = 0;
    for (size_t i = 0; i < panels_.size(); ++i) {
        const TStatusPanel& panel = *panels_[i];
        bool last = i + 1 == panels_.size();
        // In a bar 300 wide, panels of 50, 80 and 60 start at 0, 50 and 130, and the last gets
        // 170; without room to spare it keeps its own 60.
        int32_t width = last ? std::max(Width() - left, panel.Width()) : panel.Width();
        TextAlignment alignment = panel.Alignment() == taRightJustify ? TextAlignment::Right
                                  : panel.Alignment() == taCenter     ? TextAlignment::Center
                                                                      : TextAlignment::Left;
        views.push_back({panel.Text(), alignment, left, width});
        left += width;
    }
    static_cast<StatusBarWindow*>(window)->SetPanels(views);
}
