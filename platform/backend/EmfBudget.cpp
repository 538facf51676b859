/*
 * Cuts paths and regions down to a given number of elements, length or rectangles, keeping what
 * comes first; only the cutting into pieces keeps the whole path. Widening and flattening under a
 * budget take one figure at a time, so that its size is known before it joins the result. The
 * length functions walk flattened figures segment by segment and may cut within one.
 */
#include "platform/backend/EmfBudget.h"

#include <QPolygonF>
#include <cmath>
#include <vector>

namespace {

// Where each figure starts among the path's elements, and the end.
std::vector<int> FigureStarts(const QPainterPath& path) {
    std::vector<int> starts;
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i)
        if (i == 0 || path.elementAt(i).isMoveTo()) starts.push_back(i);
    // The closing entry lets figure i span starts[i] to starts[i + 1] for the last figure too; an
    // empty path gives {0} and so no figure.
    starts.push_back(count);
    return starts;
}

// The elements from first up to end, as a path of their own.
QPainterPath Figure(const QPainterPath& path, int first, int end) {
    QPainterPath figure;
    for (int i = first; i < end; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            figure.moveTo(e.x, e.y);
        } else if (e.isLineTo()) {
            figure.lineTo(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < end) {
            const QPainterPath::Element c2 = path.elementAt(i + 1), c3 = path.elementAt(i + 2);
            figure.cubicTo(QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(c3.x, c3.y));
            // Qt stores a curve as three elements, the two control points and the end, so the two
            // already read are skipped.
            i += 2;
        }
    }
    return figure;
}

// The union of rects[first, end), halved each time, so that each union
// is of sets of about the same size.
QRegion UnionOf(const std::vector<QRect>& rects, size_t first, size_t end) {
    // The range must hold at least one rectangle: halving an empty one would never end.
    if (end - first == 1) return QRegion(rects[first]);
    const size_t middle = first + (end - first) / 2;
    return UnionOf(rects, first, middle).united(UnionOf(rects, middle, end));
}

}  // namespace

QPainterPath LeadingFigures(const QPainterPath& path, int elements) {
    if (path.elementCount() <= elements) return path;
    const std::vector<int> starts = FigureStarts(path);
    // With figures starting at 0, 5 and 12 among 16 elements, a budget of 13 stops at kept = 2 and
    // copies elements 0 to 11. A first figure over the budget leaves the result empty.
    size_t kept = 0;
    while (kept + 1 < starts.size() && starts[kept + 1] <= elements) ++kept;
    QPainterPath leading = Figure(path, 0, starts[kept]);
    leading.setFillRule(path.fillRule());
    return leading;
}

QPainterPath WidenedWithin(const QPainterPath& path, const QPainterPathStroker& stroker, int elements) {
    // The stroker makes some eight elements of each at most: a path well
    // within the budget is widened whole, as it always was.
    if (path.elementCount() <= elements / 16) return LeadingFigures(stroker.createStroke(path), elements);
    QPainterPath widened;
    const std::vector<int> starts = FigureStarts(path);
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        const QPainterPath figure = stroker.createStroke(Figure(path, starts[i], starts[i + 1]));
        if (widened.elementCount() + figure.elementCount() > elements) break;
        widened.addPath(figure);
    }
    // A stroke's outline may overlap itself, and the default odd-even rule would leave holes
    // there.
    widened.setFillRule(Qt::WindingFill);
    return widened;
}

QPainterPath FlattenedWithin(const QPainterPath& path, int elements) {
    QPainterPath flat;
    const std::vector<int> starts = FigureStarts(path);
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        for (const QPolygonF& polygon : Figure(path, starts[i], starts[i + 1]).toSubpathPolygons()) {
            // A polygon adds one element for each point, so its size is its cost.
            if (flat.elementCount() + polygon.size() > elements) return flat;
            flat.addPolygon(polygon);
        }
    }
    return flat;
}

QPainterPath LeadingLength(const QPainterPath& path, double length) {
    QPainterPath leading;
    leading.setFillRule(path.fillRule());
    double left = length;
    for (const QPolygonF& figure : path.toSubpathPolygons()) {
        if (figure.isEmpty()) continue;
        leading.moveTo(figure.first());
        for (qsizetype i = 1; i < figure.size(); ++i) {
            const QPointF step = figure[i] - figure[i - 1];
            const double along = std::hypot(step.x(), step.y());
            // For a length of 25 and steps of 10 and 30, the second step finds 15 left and ends
            // halfway along. The test on along avoids dividing by zero when both are 0.
            if (along >= left) {
                leading.lineTo(figure[i - 1] + step * (along > 0 ? left / along : 0));
                return leading;
            }
            left -= along;
            leading.lineTo(figure[i]);
        }
    }
    return leading;
}

std::vector<QPainterPath> PiecesAlong(const QPainterPath& path, double length) {
    std::vector<QPainterPath> pieces;
    for (const QPolygonF& figure : path.toSubpathPolygons()) {
        if (figure.isEmpty()) continue;
        QPainterPath piece;
        piece.moveTo(figure.first());
        double left = length;
        for (qsizetype i = 1; i < figure.size(); ++i) {
            QPointF from = figure[i - 1];
            const QPointF to = figure[i];
            double along = std::hypot(to.x() - from.x(), to.y() - from.y());
            // The length must be positive, or this loop would not end. With a length of 10, a step
            // of 25 closes two pieces and leaves 5 in the third, which the next step goes on with.
            while (along > left) {
                from += (to - from) * (left / along);
                along -= left;
                piece.lineTo(from);
                pieces.push_back(std::move(piece));
                piece = QPainterPath();
                piece.moveTo(from);
                left = length;
            }
            left -= along;
            piece.lineTo(to);
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

QRegion RegionOf(const std::vector<QRect>& rects, int budget) {
    constexpr size_t kBatch = 256;
    QRegion region;
    for (size_t first = 0; first < rects.size(); first += kBatch) {
        QRegion more = region.united(UnionOf(rects, first, std::min(rects.size(), first + kBatch)));
        // The budget is tested after each batch, so a batch that breaks it is dropped whole and
        // the region of the earlier ones stands.
        if (more.rectCount() > budget) break;
        region = std::move(more);
    }
    return region;
}
