#include "platform/backend/QtKeyPreview.h"

#include <QApplication>
#include <QKeyEvent>

#include "platform/backend/EventFunnel.h"
#include "platform/backend/QtConvert.h"
#include "platform/classlib/FormWindow.h"

void QtKeyPreview::Install() {
    static QPointer<QtKeyPreview> installed;
    if (installed || !QCoreApplication::instance()) return;
    installed = new QtKeyPreview;
    installed->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

bool QtKeyPreview::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyRelease:
            // Comes before each new press or after it: what follows is new.
            delivering_ = nullptr;
            return false;
        case QEvent::KeyPress:
            if (!watched->isWidgetType()) return false;
            return PreviewKey(static_cast<QWidget*>(watched), event);
        case QEvent::ToolTip: {
            if (!watched->isWidgetType()) return false;
            QWidget* top = static_cast<QWidget*>(watched)->window();
            return top->property(FormHandleProperty).isValid() && !top->property(ShowHintProperty).toBool();
        }
        default:
            return false;
    }
}

bool QtKeyPreview::PreviewKey(QWidget* widget, QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (event == delivering_ && key->timestamp() == deliveringTime_) return false;
    delivering_ = event;
    deliveringTime_ = key->timestamp();
    QWidget* top = widget->window();
    QVariant form = top->property(FormHandleProperty);
    if (!form.isValid()) return false;
    uint16_t code = ToVirtualKey(key->key());
    if (code == 0) return false;
    LPARAM shift = ToKeyShiftState(key->modifiers());
    if (widget == top) shift |= KeyAtFormItself;
    TMessage message{WM_KEYDOWN, code, shift, code};
    auto handle = static_cast<HWND>(form.toULongLong());
    // A form gone meanwhile takes no key and leaves it to the widget.
    if (!FindMessageReceiver(handle)) return false;
    const bool handled = DeliverMessage(handle, message) == 0;
    // The handler may have run a loop of its own (a message box and the
    // keys that closed it); the press going on to the parents afterwards is
    // still this one, not a new press.
    delivering_ = event;
    deliveringTime_ = key->timestamp();
    return handled;
}
