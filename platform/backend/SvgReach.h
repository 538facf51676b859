#pragma once

#include <QByteArray>
#include <QRectF>

// True when every point and extent of the converter's SVG, taken through
// the transforms of its groups, lies within the area given (in the SVG's
// own coordinates). The converter writes figures as path data, points,
// positions and sizes of rectangles, ellipses, images and text; the
// document is read once, as the SVG renderer reads it. A transform the
// converter never writes, a number that is not one, or a document the
// renderer could not read counts as lying outside.
bool SvgStaysWithin(const QByteArray& svg, const QRectF& area);
