/*
 * Backs a progress bar control with a QProgressBar. Bounds, visibility and parent go through the
 * shared control window, while range and position go directly to the bar.
 */
#include <QProgressBar>

#include "platform/backend/QtWinControl.h"
#include "platform/classlib/ProgressBarWindow.h"

namespace {

class QtProgressBarWindow : public QtControlWindow, public ProgressBarWindow {
public:
    QtProgressBarWindow(HWND handle, QProgressBar* bar) : QtControlWindow(handle, bar), bar_(bar) {}

    // The control window's operations, for both bases.
    void SetParentWindow(ControlWindow* parent) override { QtControlWindow::SetParentWindow(parent); }
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override {
        QtControlWindow::SetBounds(left, top, width, height);
    }
    void SetVisible(bool visible) override { QtControlWindow::SetVisible(visible); }

    void SetRange(int32_t min, int32_t max) override { bar_->setRange(min, max); }
    // QProgressBar ignores a value outside its range, so a wider range has to be set before a
    // position that needs it.
    void SetPosition(int32_t position) override { bar_->setValue(position); }

private:
    QProgressBar* bar_;
};

}  // namespace

std::unique_ptr<ProgressBarWindow> NewProgressBarWindow(HWND handle) {
    auto bar = std::make_unique<QProgressBar>();
    bar->setTextVisible(true);
    auto window = std::make_unique<QtProgressBarWindow>(handle, bar.get());
    // From here the window alone owns the bar and deletes it in its base's destructor.
    bar.release();
    return window;
}
