#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>

#include "platform/backend/EmfPalette.h"
#include "platform/backend/EmfRecordView.h"

// Where a record keeps a device-independent bitmap: its header and colour
// table, and its pixels, each as an offset from the record's start and a
// length.
struct EmfDibPlace {
    uint32_t offHeader = 0, headerBytes = 0, offBits = 0, bitsBytes = 0;
    uint32_t usage = 0;  // colours given as RGB or as palette indices
};

// The most pixels one bitmap may decode to; beyond it the bitmap is
// scaled down as it is decoded (a real image's bitmaps are a few million
// pixels at most).
inline constexpr int64_t kMaxDibPixels = 1 << 25;

// A bitmap, or the part of one a record shows, as decoded: its pixels
// stretched over the area `covers` of the bitmap (in the bitmap's own
// pixels, top row first). Everything of the bitmap outside that area is
// clear, as the pixels a run-length bitmap skips are.
struct EmfBitmap {
    QImage pixels;  // ARGB32
    QRectF covers;
    QSize whole;  // the bitmap's own size

    // How many decoded pixels stand for one of the bitmap's own, across and down.
    double ScaleX() const { return pixels.width() / covers.width(); }
    double ScaleY() const { return pixels.height() / covers.height(); }
    // The decoded pixels that stand for part of the bitmap's own.
    QRectF Decoded(const QRectF& part) const {
        return QRectF((part.left() - covers.left()) * ScaleX(), (part.top() - covers.top()) * ScaleY(),
                      part.width() * ScaleX(), part.height() * ScaleY());
    }
};

// The bitmap's size as its header announces it; for an embedded JPEG or
// PNG picture, as the picture's own header does, read without decoding it.
// None for a header that does not fit the record.
std::optional<QSize> DibSize(const EmfRecordView& record, const EmfDibPlace& place);

// What of a bitmap to decode: the part `clip` (in its own pixels, top row
// first), at `scale` decoded pixels for one of its own (at most 1, across
// and down), and never more than `maxPixels` pixels in all (scaled down
// further to fit).
struct EmfDibRequest {
    QRect clip;
    double scaleX = 1, scaleY = 1;
    int64_t maxPixels = kMaxDibPixels;
};

// The requested part of the bitmap (ARGB32, opaque except where a
// run-length bitmap skips pixels, which keep what lies below). keepAlpha
// takes a 32-bit bitmap's fourth byte as its (premultiplied) alpha; a
// colour table of palette indices takes its colours from the palette. A
// run-length bitmap is allocated only as far as its runs reach, and an
// embedded picture is decoded straight to the size asked for. None for a
// bitmap whose header, colour table or pixels do not fit the record, or of
// which nothing can be decoded within the request.
std::optional<EmfBitmap> DecodeDib(const EmfRecordView& record, const EmfDibPlace& place, const EmfPalette& palette,
                                   const EmfDibRequest& request, bool keepAlpha = false);

// What a raster operation (ROP3) with a source, a pattern and the
// destination turns into on a device whose pixels cannot be read back
// (printers, PDF): an image that shows where the result is fixed and is
// transparent where it keeps the destination. Where the result would
// depend on the destination in another way (inverting it), it is taken as
// though the destination were white paper.
QImage RasterOpImage(const QImage& source, QColor pattern, uint32_t rop);

// For raster operations without a source: the colour a fill leaves, or
// none when the operation keeps the destination as it is.
std::optional<QColor> PatternOpColor(QColor pattern, uint32_t rop);

// Whether the raster operation reads the source bitmap.
bool RasterOpUsesSource(uint32_t rop);
