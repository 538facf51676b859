#pragma once

#include <QImage>
#include <QPainter>
#include <memory>

#include "platform/backend/BitmapSurface.h"
#include "platform/backend/QtCanvasPainter.h"

// A bitmap's pixels in a QImage. The QPainter is begun on the first drawing
// call and ended before the pixels are read or the image changes size, so
// every read sees all drawing done before it.
class ImageSurface : public BitmapSurface {
public:
    ImageSurface();
    ~ImageSurface() override;

    void Resize(int32_t width, int32_t height) override;
    int32_t Width() const override { return image_.width(); }
    int32_t Height() const override { return image_.height(); }
    CanvasPainter* Painter() override { return &forwarder_; }
    TColor Pixel(int32_t x, int32_t y) override;

    // The finished pixels, for drawing the bitmap elsewhere.
    const QImage& Image();

private:
    // Begins the QPainter when a drawing call arrives, then hands it on.
    class Forwarder : public CanvasPainter {
    public:
        explicit Forwarder(ImageSurface* surface) : surface_(surface) {}
        void Rectangle(const TRect& rect, const TPen& pen, const TBrush& brush) override;
        void FillRect(const TRect& rect, const TBrush& brush) override;
        void Line(TPoint from, TPoint to, const TPen& pen) override;
        void Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) override;
        void Text(TPoint at, const std::string& text, const TFont& font, const TBrush& brush) override;
        void StretchDraw(const TRect& rect, const TMetafile& metafile) override;

    private:
        ImageSurface* surface_;
    };

    QtCanvasPainter* Target();
    void End();

    QImage image_;
    QPainter painter_;
    std::unique_ptr<QtCanvasPainter> canvasPainter_;
    Forwarder forwarder_{this};
};
