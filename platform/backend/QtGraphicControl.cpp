/*
 * Backs a control that has no handle with a plain child widget placed in the parent's client area.
 * A paint event lends the control's canvas a painter for the length of one Paint call, and mouse
 * events are converted to messages that go straight to the control's Perform. The window object
 * passes bounds, visibility and redraw requests on to the widget and deletes it at its own end.
 */
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "platform/backend/EventFunnel.h"
#include "platform/backend/QtCanvasPainter.h"
#include "platform/backend/QtConvert.h"
#include "platform/backend/QtWinControl.h"
#include "platform/classlib/GraphicControl.h"

namespace {

// The widget of a window-less control: it paints through the control's
// canvas and hands the mouse to the control. It dies with the control's
// surface, so the control it calls is always alive.
class GraphicSurface : public QWidget {
public:
    GraphicSurface(TGraphicControl* control, QWidget* parent) : QWidget(parent), control_(control) {
        // With tracking off, moves arrive only while a mouse button is held down.
        setMouseTracking(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QtCanvasPainter canvasPainter(&painter);
        TCanvas* canvas = control_->Canvas();
        canvas->SetPainter(&canvasPainter);
        RunGuarded([&] { control_->Paint(); });
        // canvasPainter ends with this event, so the canvas must not keep pointing at it.
        canvas->SetPainter(nullptr);
    }
    void mousePressEvent(QMouseEvent* event) override { Deliver(*event); }
    void mouseReleaseEvent(QMouseEvent* event) override { Deliver(*event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { Deliver(*event); }
    void mouseMoveEvent(QMouseEvent* event) override { Deliver(*event); }

private:
    void Deliver(const QMouseEvent& event) {
        TMessage message = ToMouseMessage(event);
        if (message.Msg) RunGuarded([&] { control_->Perform(message.Msg, message.WParam, message.LParam); });
    }

    TGraphicControl* control_;
};

class QtGraphicWindow : public GraphicWindow {
public:
    QtGraphicWindow(TGraphicControl* control, ControlWindow* parent) {
        // A null parent, or one of another kind, gives a null parentWindow; the surface is then
        // made without a parent widget.
        auto* parentWindow = dynamic_cast<QtControlWindow*>(parent);
        widget_ = new GraphicSurface(control, parentWindow ? parentWindow->ClientWidget() : nullptr);
    }
    // Guarded: the parent's widget may have taken it down already.
    ~QtGraphicWindow() override { delete widget_.data(); }

    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override {
        widget_->setGeometry(left, top, width, height);
    }
    void SetVisible(bool visible) override { widget_->setVisible(visible); }
    void Repaint() override {
        // Paints before returning, while update() in Invalidate only queues a paint event, so
        // several calls can end in one paint.
        if (widget_) widget_->repaint();
    }
    void Invalidate() override {
        if (widget_) widget_->update();
    }

private:
    QPointer<GraphicSurface> widget_;
};

}  // namespace

std::unique_ptr<GraphicWindow> NewGraphicWindow(TGraphicControl* control, ControlWindow* parent) {
    return std::make_unique<QtGraphicWindow>(control, parent);
}
