/*
 * An image whose pixels live in a backend surface, which also answers for size and colour, while
 * the canvas draws through that surface's painter.
 */
#include "platform/classlib/Bitmap.h"

#include <algorithm>

#include "platform/backend/BitmapSurface.h"

TBitmap::TBitmap() : surface_(BitmapSurface::Create()) { canvas_.SetPainter(surface_->Painter()); }

TBitmap::~TBitmap() { canvas_.SetPainter(nullptr); }

int32_t TBitmap::Width() const { return surface_->Width(); }
int32_t TBitmap::Height() const { return surface_->Height(); }

void TBitmap::SetWidth(int32_t value) { SetSize(value, Height()); }
void TBitmap::SetHeight(int32_t value) { SetSize(Width(), value); }

// A negative side counts as 0, so SetSize(-5, 20) asks the surface for 0 by 20.
void TBitmap::SetSize(int32_t width, int32_t height) { surface_->Resize(std::max(0, width), std::max(0, height)); }

TColor TBitmap::Pixel(int32_t x, int32_t y) const { return surface_->Pixel(x, y); }
