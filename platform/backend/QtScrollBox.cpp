#include <QEvent>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>

#include "platform/backend/QtWinControl.h"
#include "platform/classlib/ScrollBoxArea.h"

namespace {

// A scroll box's window: a scroll area with a sunken two-pixel border whose
// content widget holds the children's windows at content coordinates and is
// sized by the box to reach as far as they do.
class QtScrollBoxWindow : public QtControlWindow, public ScrollBoxArea {
public:
    QtScrollBoxWindow(HWND handle, QScrollArea* area) : QtControlWindow(handle, area), area_(area) {
        area_->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        area_->setWidgetResizable(false);
        auto* content = new QWidget;
        content->resize(0, 0);
        area_->setWidget(content);
    }

    QWidget* ClientWidget() const override { return area_->widget(); }

    void SetContentSize(int32_t width, int32_t height) override { area_->widget()->resize(width, height); }
    int32_t ScrollPosition(TScrollBarKind kind) const override { return Bar(kind)->value(); }
    void SetScrollPosition(TScrollBarKind kind, int32_t position) override { Bar(kind)->setValue(position); }
    void SetTracking(TScrollBarKind kind, bool tracking) override { Bar(kind)->setTracking(tracking); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A scroll box moves by its bars and the wheel only, as the class
        // library's does; its keys go on to the window around it (the
        // toolkit's scroll area would page and step through the content).
        if (watched == Widget() && event->type() == QEvent::KeyPress) {
            event->ignore();
            return true;
        }
        return QtControlWindow::eventFilter(watched, event);
    }

private:
    QScrollBar* Bar(TScrollBarKind kind) const {
        return kind == sbHorizontal ? area_->horizontalScrollBar() : area_->verticalScrollBar();
    }

    QScrollArea* area_;
};

}  // namespace

std::unique_ptr<ControlWindow> NewScrollBoxWindow(HWND handle) {
    auto area = std::make_unique<QScrollArea>();
    auto window = std::make_unique<QtScrollBoxWindow>(handle, area.get());
    area.release();
    return window;
}
