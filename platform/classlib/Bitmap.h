#pragma once

#include <cstdint>
#include <memory>

#include "platform/classlib/Canvas.h"

class BitmapSurface;  // backend: the pixels

// An image in memory with a canvas to draw on it; a new image is white.
class TBitmap {
public:
    TBitmap();
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int32_t Width() const;
    int32_t Height() const;
    void SetWidth(int32_t value);
    void SetHeight(int32_t value);
    void SetSize(int32_t width, int32_t height);

    TCanvas* Canvas() { return &canvas_; }
    // The colour of one pixel; 0xFFFFFFFF outside the image.
    TColor Pixel(int32_t x, int32_t y) const;

    BitmapSurface* Surface() const { return surface_.get(); }

private:
    std::unique_ptr<BitmapSurface> surface_;
    TCanvas canvas_;
};
