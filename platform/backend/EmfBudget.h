#pragma once

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRect>
#include <QRegion>
#include <vector>

// What one drawing of an image may spend on a figure, whatever its records
// say: the preview draws a page again on every repaint, and a page of a few
// kilobytes must not cost seconds or gigabytes each time. Where a budget is
// reached the rest of that figure or record is left out, as figures far
// outside the frame are.

// Elements of a path after widening or after flattening. Each widening
// makes a path some three and a half times bigger, and its stroke costs the
// rasteriser more than a flat outline does; the paths of real pages hold a
// few thousand elements.
inline constexpr int kMaxWidenedPathElements = 1 << 16;
inline constexpr int kMaxFlatPathElements = 1 << 18;

// Dashes along one stroke, and their widths on the target added up. Each
// dash is a figure of its own for the rasteriser, which costs it about its
// width: a dotted rule round an A4 page at one pixel per dot takes some two
// thousand dashes, a dashed rule ten pixels wide across it some ten
// thousand pixels.
inline constexpr double kMaxDashesPerStroke = 1 << 14;
inline constexpr double kMaxDashPixelsPerStroke = 1 << 16;

// The path's figures from the first, as many whole ones as keep within the
// elements.
QPainterPath LeadingFigures(const QPainterPath& path, int elements);

// The path widened by the stroker, figure after figure while the widened
// figures keep within the elements.
QPainterPath WidenedWithin(const QPainterPath& path, const QPainterPathStroker& stroker, int elements);

// The path's figures flattened to polygons while they keep within the
// elements.
QPainterPath FlattenedWithin(const QPainterPath& path, int elements);

// The path's figures in turn up to the length along them; the figure
// reaching past it is flattened and ends there, open.
QPainterPath LeadingLength(const QPainterPath& path, double length);

// Dashes stroked in one go. The rasteriser keeps the edges crossing a row
// in order, at a cost that grows with the square of their number, so that
// thousands of dashes piled up on a small spot take seconds as one figure
// and milliseconds as pieces of a few hundred.
inline constexpr double kMaxDashesPerPiece = 256;

// The path cut along each figure into pieces of at most the length,
// measured from the figure's own start, as a dash pattern is: each piece
// after the first of a figure starts where the pattern starts again.
std::vector<QPainterPath> PiecesAlong(const QPainterPath& path, double length);

// Budgets by area count pixels of the target, as many times its own area
// (for a target smaller than an A4 page at 96 pixels per inch, that
// page's), so that a page keeps what it shows at every zoom.
inline constexpr double kLeastBudgetTarget = 794.0 * 1123.0;

// Letters of one drawing, by the area each covers, one smaller than ten
// pixels counting as one of ten. Letters as large as the target cost the
// rasteriser their whole extent; a page of ten thousand letters of twelve
// pixels covers about twice its area.
inline constexpr double kMaxLetterAreaPerTarget = 32;
inline constexpr double kLeastLetterArea = 10 * 10;

// Filled and outlined figures of one drawing, by the area of the target
// they reach: each fill costs the rasteriser its area, whatever lies above
// it later, and each of its rows about as much as that many pixels more; an
// outline, each pixel along its box as much as that many filled pixels. A
// page filling its ground, bands and cells covers a few times its area,
// its rules and frames some tens of times.
inline constexpr double kMaxPaintedAreaPerTarget = 512;
inline constexpr double kFillRowPixels = 64;
inline constexpr double kOutlinePixelCost = 64;

// Rectangles of a region, as a set of them that do not overlap: the
// rectangles a record holds may cross each other, and their set then holds
// many more. The regions of real pages hold a few hundred.
inline constexpr int kMaxRegionRects = 1 << 16;

// The rectangles' set, from the first, as many as keep its rectangles
// within the budget.
QRegion RegionOf(const std::vector<QRect>& rects, int budget);
