/*
 * Draws on an image held in memory and hands out its pixels. Each Forwarder call goes through
 * Target, which opens the QPainter and its wrapper as a pair; canvasPainter_ being set is the sign
 * that both are open. End closes the pair, and the next drawing call opens it afresh on whatever
 * image_ then holds.
 */
#include "platform/backend/ImageSurface.h"

#include "platform/backend/QtConvert.h"

std::unique_ptr<BitmapSurface> BitmapSurface::Create() { return std::make_unique<ImageSurface>(); }

ImageSurface::ImageSurface() = default;

ImageSurface::~ImageSurface() { End(); }

void ImageSurface::Resize(int32_t width, int32_t height) {
    if (width == image_.width() && height == image_.height()) return;
    // The painter has to let go of image_ before it is replaced below.
    End();
    QImage resized(width, height, QImage::Format_RGB32);
    resized.fill(Qt::white);
    // Old pixels stay at the top left: growing from 10 to 20 wide leaves the right half white,
    // shrinking cuts. A zero width or height gives a null image, with nothing to copy onto.
    if (!image_.isNull() && !resized.isNull()) {
        QPainter copy(&resized);
        copy.drawImage(0, 0, image_);
    }
    image_ = std::move(resized);
}

TColor ImageSurface::Pixel(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return 0xFFFFFFFF;
    End();
    return FromQRgb(image_.pixel(x, y));
}

const QImage& ImageSurface::Image() {
    End();
    // This refers to the live image, so later drawing or resizing changes what the caller sees.
    return image_;
}

// An image of no size has nothing to draw on.
QtCanvasPainter* ImageSurface::Target() {
    if (image_.isNull()) return nullptr;
    if (!canvasPainter_) {
        painter_.begin(&image_);
        canvasPainter_ = std::make_unique<QtCanvasPainter>(&painter_);
    }
    return canvasPainter_.get();
}

void ImageSurface::End() {
    if (!canvasPainter_) return;
    // The wrapper was made on painter_, so it goes first.
    canvasPainter_.reset();
    painter_.end();
}

void ImageSurface::Forwarder::Rectangle(const TRect& rect, const TPen& pen, const TBrush& brush) {
    if (auto* target = surface_->Target()) target->Rectangle(rect, pen, brush);
}
void ImageSurface::Forwarder::FillRect(const TRect& rect, const TBrush& brush) {
    if (auto* target = surface_->Target()) target->FillRect(rect, brush);
}
void ImageSurface::Forwarder::Line(TPoint from, TPoint to, const TPen& pen) {
    if (auto* target = surface_->Target()) target->Line(from, to, pen);
}
void ImageSurface::Forwarder::Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) {
    if (auto* target = surface_->Target()) target->Ellipse(rect, pen, brush);
}
void ImageSurface::Forwarder::Text(TPoint at, const std::string& text, const TFont& font, const TBrush& brush) {
    if (auto* target = surface_->Target()) target->Text(at, text, font, brush);
}
void ImageSurface::Forwarder::StretchDraw(const TRect& rect, const TMetafile& metafile) {
    if (auto* target = surface_->Target()) target->StretchDraw(rect, metafile);
}
