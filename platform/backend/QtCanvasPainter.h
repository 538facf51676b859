#pragma once

#include "platform/classlib/CanvasPainter.h"

class QPainter;

// Paints a canvas's calls on a QPainter (a widget, an image or a printer),
// with antialiasing off and the Windows pixel rules: a rectangle from
// (x1, y1) to (x2, y2) covers x1..x2-1 and y1..y2-1.
class QtCanvasPainter : public CanvasPainter {
public:
    // The painter stays the caller's and must outlive this object.
    explicit QtCanvasPainter(QPainter* painter);

    void Rectangle(const TRect& rect, const TPen& pen, const TBrush& brush) override;
    void FillRect(const TRect& rect, const TBrush& brush) override;
    void Line(TPoint from, TPoint to, const TPen& pen) override;
    void Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) override;
    void Text(TPoint at, const std::string& text, const TFont& font, const TBrush& brush) override;
    void StretchDraw(const TRect& rect, const TMetafile& metafile) override;

private:
    void Frame(const TRect& area, const TPen& pen);
    void ThinLine(TPoint from, TPoint to, const TPen& pen);

    QPainter* painter_;
};
