#pragma once

#include <string>

#include "platform/classlib/Canvas.h"

// What a canvas asks of the surface it draws on. Each call carries the pen,
// brush and font in force, so a painter keeps no drawing state of the
// canvas. Painters live in the backend (on a QPainter, as EMF records) and
// in tests (recording the calls).
class CanvasPainter {
public:
    virtual ~CanvasPainter() = default;

    virtual void Rectangle(const TRect& rect, const TPen& pen, const TBrush& brush) = 0;
    virtual void FillRect(const TRect& rect, const TBrush& brush) = 0;
    virtual void Line(TPoint from, TPoint to, const TPen& pen) = 0;
    virtual void Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) = 0;
    virtual void Text(TPoint at, const std::string& text, const TFont& font, const TBrush& brush) = 0;
    virtual void StretchDraw(const TRect& rect, const TMetafile& metafile) = 0;
    virtual void Refresh() {}
};
