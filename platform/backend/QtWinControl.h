#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/classlib/ControlWindow.h"

// The toolkit window of a windowed control: a widget of any kind, owned by
// this object, whose events are turned into the control's messages through
// the event funnel by the control's handle. Kinds of control with a widget
// of their own kind hand it in.
class QtControlWindow : public QObject, public ControlWindow {
public:
    QtControlWindow(HWND handle, QWidget* widget);
    ~QtControlWindow() override;

    QWidget* Widget() const { return widget_; }
    // Where the windows of child controls go: the widget itself, or the
    // inner area of a widget with a frame or scroll bars.
    virtual QWidget* ClientWidget() const { return widget_; }

    void SetParentWindow(ControlWindow* parent) override;
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    void SetVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The widget has its new size, just before the control hears of it:
    // where a window lays out widgets of its own.
    virtual void Resized() {}

private:
    HWND handle_;
    // Guarded: a toolkit parent may have taken the widget down already.
    QPointer<QWidget> widget_;
};
