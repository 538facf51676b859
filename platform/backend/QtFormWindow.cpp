/*
 * Carries out a form's window operations on a top-level widget and turns the widget's close events
 * into messages for the form. NewFormWindow creates the widget and the window around it, and the
 * constructor ties the form's handle to the widget. SetVisible shows through ShowFront, which
 * settles modality before the widget appears.
 */
#include "platform/backend/QtFormWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include "platform/backend/EventFunnel.h"
#include "platform/backend/QtConvert.h"
#include "platform/backend/QtKeyPreview.h"

QtFormWindow::QtFormWindow(HWND handle, QWidget* widget) : QtControlWindow(handle, widget), handle_(handle) {
    QtKeyPreview::Install();
    widget->setProperty(QtKeyPreview::FormHandleProperty, QVariant::fromValue<qulonglong>(handle));
    // Paints the background in the palette's Window colour, the role SetColor changes.
    widget->setAutoFillBackground(true);
}

void QtFormWindow::SetParentWindow(ControlWindow*) {
    // A form stands alone on the desktop.
}

void QtFormWindow::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    // A top-level widget's position is its frame's, its size the client's.
    Widget()->move(left, top);
    Widget()->resize(width, height);
}

void QtFormWindow::SetVisible(bool visible) {
    // Showing this way means normal size and no modality: a form that was modal is hidden and
    // shown again as non-modal.
    if (visible)
        ShowFront(false, false);
    else
        Hide();
}

void QtFormWindow::SetCaption(const std::string& caption) { Widget()->setWindowTitle(ToQString(caption)); }

void QtFormWindow::SetColor(TColor color) {
    // Starts from the current palette so that the other colour roles survive.
    QPalette palette = Widget()->palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    Widget()->setPalette(palette);
}

void QtFormWindow::SetShowHint(bool show) { Widget()->setProperty(QtKeyPreview::ShowHintProperty, show); }

void QtFormWindow::ShowFront(bool maximized, bool modal) {
    QWidget* widget = Widget();
    Qt::WindowModality modality = modal ? Qt::ApplicationModal : Qt::NonModal;
    if (widget->windowModality() != modality) {
        // The toolkit takes a new modality only on a hidden window.
        widget->hide();
        widget->setWindowModality(modality);
    }
    if (maximized)
        widget->showMaximized();
    else
        widget->showNormal();
    // Showing a window that is already visible doesn't bring it forward, hence the explicit raise
    // and activation.
    widget->raise();
    widget->activateWindow();
}

void QtFormWindow::ShowMinimized() { Widget()->showMinimized(); }

void QtFormWindow::Hide() { Widget()->hide(); }

TRect QtFormWindow::WorkArea() const {
    QScreen* screen = Widget()->screen() ? Widget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return TRect{0, 0, 1024, 768};
    return FromQRect(screen->availableGeometry());
}

bool QtFormWindow::eventFilter(QObject* watched, QEvent* event) {
    // A close event starts out accepted, so returning true is not enough: without ignore the
    // toolkit would still hide the window.
    if (watched == Widget() && event->type() == QEvent::Close) {
        // The form closes itself (or refuses to) through its own Close.
        event->ignore();
        TMessage message{WM_CLOSE, 0, 0, 0};
        DeliverMessage(handle_, message);
        return true;
    }
    return QtControlWindow::eventFilter(watched, event);
}

std::unique_ptr<FormWindow> NewFormWindow(HWND handle) {
    auto widget = std::make_unique<QWidget>();
    auto window = std::make_unique<QtFormWindow>(handle, widget.get());
    // Until here a throw while building the window deletes the widget; releasing it keeps this
    // function from deleting a widget the window still uses.
    widget.release();
    return window;
}
