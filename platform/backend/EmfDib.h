#pragma once

#include <QColor>
#include <QImage>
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

// The most pixels one bitmap may decode to; beyond it the bitmap is left
// out (a real image's bitmaps are a few million pixels at most).
inline constexpr int64_t kMaxDibPixels = 1 << 25;

// The bitmap as a top-down image (ARGB32, opaque except where a run-length
// bitmap skips pixels, which keep what lies below). keepAlpha takes a 32-bit
// bitmap's fourth byte as its (premultiplied) alpha; a colour table of
// palette indices takes its colours from the palette. None for a bitmap whose
// header, colour table or pixels do not fit the record, or that is too big.
std::optional<QImage> DecodeDib(const EmfRecordView& record, const EmfDibPlace& place, const EmfPalette& palette,
                                bool keepAlpha = false);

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
