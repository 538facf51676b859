#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

// The one filter of the toolkit application that hands every key going
// down inside a form's window to the form (WM_KEYDOWN) before the widget
// with the focus sees it, and holds back tool-tips in forms that show no
// hints. Forms' top-level widgets carry their handle as a property.
class QtKeyPreview : public QObject {
public:
    // Installs the filter once, on the running toolkit application.
    static void Install();

    static constexpr const char* FormHandleProperty = "pvFormHandle";
    static constexpr const char* ShowHintProperty = "pvShowHint";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool PreviewKey(QWidget* widget, QEvent* event);

    // The key press being delivered: the toolkit hands an ignored key on to
    // the parents, and the form sees each press once.
    const QEvent* delivering_ = nullptr;
    quint64 deliveringTime_ = 0;
};
