#pragma once

#include "platform/backend/QtWinControl.h"
#include "platform/classlib/FormWindow.h"

// A form's top-level widget. Its close requests (close box, window
// manager) are refused by the toolkit and handed to the form as WM_CLOSE,
// which decides; the keys inside it reach the form first (QtKeyPreview).
class QtFormWindow : public QtControlWindow, public FormWindow {
public:
    QtFormWindow(HWND handle, QWidget* widget);

    // The control window's operations, for both bases.
    void SetParentWindow(ControlWindow* parent) override;
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    void SetVisible(bool visible) override;

    void SetCaption(const std::string& caption) override;
    void SetColor(TColor color) override;
    void SetShowHint(bool show) override;
    void ShowFront(bool maximized, bool modal) override;
    void ShowMinimized() override;
    void Hide() override;
    TRect WorkArea() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HWND handle_;
};
