#pragma once

#include <cstdint>
#include <memory>

#include "platform/classlib/Graphics.h"

class CanvasPainter;

// The pixels behind a TBitmap, kept in the backend; this side of it stays
// free of the toolkit so that the class library can hold one.
class BitmapSurface {
public:
    static std::unique_ptr<BitmapSurface> Create();
    virtual ~BitmapSurface() = default;

    // Keeps what lies inside both sizes; new pixels are white.
    virtual void Resize(int32_t width, int32_t height) = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // The painter that the bitmap's canvas draws with.
    virtual CanvasPainter* Painter() = 0;
    // CLR_INVALID (0xFFFFFFFF) outside the image, as Windows answers.
    virtual TColor Pixel(int32_t x, int32_t y) = 0;
};
