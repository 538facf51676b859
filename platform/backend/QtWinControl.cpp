/*
 * Translates a widget's mouse and resize events into messages for the control behind its handle.
 * The constructor installs the object as the widget's event filter, so events pass here before the
 * widget handles them; the filter answers false throughout, so the widget still gets them as well.
 */
#include "platform/backend/QtWinControl.h"

#include <QEvent>
#include <QResizeEvent>

#include "platform/backend/EventFunnel.h"
#include "platform/backend/QtConvert.h"

QtControlWindow::QtControlWindow(HWND handle, QWidget* widget) : handle_(handle), widget_(widget) {
    widget_->installEventFilter(this);
}

QtControlWindow::~QtControlWindow() { delete widget_.data(); }

void QtControlWindow::SetParentWindow(ControlWindow* parent) {
    auto* parentWindow = dynamic_cast<QtControlWindow*>(parent);
    // Changing the parent hides a widget; the control's visibility is set
    // again right after.
    widget_->setParent(parentWindow ? parentWindow->ClientWidget() : nullptr);
}

void QtControlWindow::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    widget_->setGeometry(left, top, width, height);
}

void QtControlWindow::SetVisible(bool visible) { widget_->setVisible(visible); }

bool QtControlWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_) return false;
    switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            TMessage message = ToMouseMessage(*static_cast<QMouseEvent*>(event));
            if (message.Msg) DeliverMessage(handle_, message);
            return false;
        }
        case QEvent::Resize: break;
        default: return false;
    }
    Resized();
    QSize size = static_cast<QResizeEvent*>(event)->size();
    // Width goes into the low 16 bits and height into the high 16: 300 by 200 becomes 0x00C8012C.
    // The mask keeps a large width from spilling into the height.
    auto packed = static_cast<uint32_t>(size.width() & 0xFFFF) | static_cast<uint32_t>(size.height() & 0xFFFF) << 16;
    TMessage message{WM_SIZE, 0, static_cast<LPARAM>(packed), 0};
    DeliverMessage(handle_, message);
    return false;
}

std::unique_ptr<ControlWindow> NewControlWindow(HWND handle) {
    auto widget = std::make_unique<QWidget>();
    auto window = std::make_unique<QtControlWindow>(handle, widget.get());
    // The window deletes the widget from now on; without the release it would be destroyed on
    // return, leaving the window's guarded pointer null.
    widget.release();
    return window;
}
