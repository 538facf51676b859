#pragma once

#include <memory>

#include "platform/classlib/Canvas.h"
#include "platform/classlib/Control.h"
#include "platform/classlib/GraphicWindow.h"

// A control without a window handle of its own that paints inside its
// parent's window through a canvas of its own. Its paint operation runs in
// the toolkit's paint event, the only place where the toolkit lets a
// surface be painted; the canvas draws only while that runs.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;

    void SetParent(TWinControl* parent) override;

    TCanvas* Canvas() { return &canvas_; }
    // Paints at once (a direct draw), when the control is on screen.
    void Repaint();
    // Asks for a paint of the whole control.
    void Invalidate();

    // Called by the toolkit's paint event with the canvas bound.
    virtual void Paint() {}

protected:
    void BoundsChanged() override;
    void VisibleChanged() override;
    void ParentWindowCreated() override;
    void ParentWindowDestroyed() override;

private:
    void MakeWindow();

    TCanvas canvas_;
    std::unique_ptr<GraphicWindow> window_;
};
