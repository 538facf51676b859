/*
 * Hands each drawing call to the bound painter along with the pen, brush or font it needs, and
 * draws nothing while no painter is bound.
 */
#include "platform/classlib/Canvas.h"

#include "platform/classlib/CanvasPainter.h"

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

void TCanvas::SetPainter(CanvasPainter* painter) { painter_ = painter; }

void TCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (painter_) painter_->Rectangle(Rect(x1, y1, x2, y2), Pen, Brush);
}

void TCanvas::FillRect(const TRect& rect) {
    if (painter_) painter_->FillRect(rect, Brush);
}

void TCanvas::MoveTo(int32_t x, int32_t y) { PenPos = TPoint{x, y}; }

// The line starts at PenPos and leaves PenPos at its end, so successive calls draw a connected
// path. PenPos moves even without a painter, as it does in MoveTo.
void TCanvas::LineTo(int32_t x, int32_t y) {
    if (painter_) painter_->Line(PenPos, TPoint{x, y}, Pen);
    PenPos = TPoint{x, y};
}

void TCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (painter_) painter_->Ellipse(Rect(x1, y1, x2, y2), Pen, Brush);
}

void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text) {
    if (painter_) painter_->Text(TPoint{x, y}, text, Font, Brush);
}

void TCanvas::StretchDraw(const TRect& rect, const TMetafile& metafile) {
    if (painter_) painter_->StretchDraw(rect, metafile);
}

void TCanvas::Refresh() {
    if (painter_) painter_->Refresh();
}
