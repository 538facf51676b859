#pragma once

#include <QPainterPath>
#include <QRectF>

// Geometry reaching far beyond what can show is cut to an area around the
// target before it reaches the rasteriser, whose cost (and a dashed pen's)
// grows with a figure's whole extent, not with the part that shows.

// Whether the inner area lies wholly within the outer one. Unlike the
// toolkit's own test, a line's flat bounds count as inside.
bool Within(const QRectF& inner, const QRectF& outer);

// The path as it stands when it lies within the area; otherwise its
// figures flattened and cut to the area, as outlines (open figures stay
// open) or, for filling, as closed polygons whose inside within the area is
// the same as the whole figure's.
QPainterPath CutToArea(const QPainterPath& path, const QRectF& area, bool forFill);
