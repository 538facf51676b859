#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/classlib/Graphics.h"

class TMetafile;
class CanvasPainter;

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TBrushStyle : uint8_t { bsSolid, bsClear };
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class TPen {
public:
    TColor Color = clBlack;
    int32_t Width = 1;
    TPenStyle Style = psSolid;
    bool operator==(const TPen&) const = default;
};

class TBrush {
public:
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    bool operator==(const TBrush&) const = default;
};

class TFont {
public:
    std::string Name = "Arial";
    // Height in pixels of the canvas's device; Size in points when Height is 0.
    int32_t Height = 0;
    int32_t Size = 10;
    TColor Color = clBlack;
    uint8_t Style = 0;  // or-ed TFontStyle
    bool operator==(const TFont&) const = default;
};

// A drawing surface: a control, an image, a printer page or a metafile
// recording. The drawing itself is done by the painter that the surface's
// owner gives it; a canvas without a painter draws nothing.
class TCanvas {
public:
    TCanvas();
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen Pen;
    TBrush Brush;
    TFont Font;
    TPoint PenPos;

    void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void FillRect(const TRect& rect);
    void MoveTo(int32_t x, int32_t y);
    void LineTo(int32_t x, int32_t y);
    void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void TextOut(int32_t x, int32_t y, const std::string& text);
    // Draws the metafile stretched into the rectangle.
    void StretchDraw(const TRect& rect, const TMetafile& metafile);
    // Forgets what the painter holds of pen, brush and font (the class
    // library's canvas refresh), so the next call sets them afresh.
    void Refresh();

    // Binds the canvas to a painter, or to none; the canvas does not own it.
    void SetPainter(CanvasPainter* painter);
    CanvasPainter* Painter() const { return painter_; }

private:
    CanvasPainter* painter_ = nullptr;
};
