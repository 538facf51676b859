/*
 * Cuts paths to a rectangle. A path whose bounds already fit is handed back untouched; otherwise
 * its figures are flattened and each is clipped by itself, as a closed polygon for filling or
 * segment by segment for an outline. The two ways differ because a fill may gain edges along the
 * area's sides, while an outline must not show any there.
 */
#include "platform/backend/EmfCull.h"

#include <QPolygonF>
#include <cmath>

namespace {

// One side of the area, for clipping a polygon against it in turn.
struct Edge {
    int axis;      // 0: x, 1: y
    double limit;  // the coordinate of the side
    bool keepBelow;
};

bool Inside(const QPointF& point, const Edge& edge) {
    const double value = edge.axis == 0 ? point.x() : point.y();
    return edge.keepBelow ? value <= edge.limit : value >= edge.limit;
}

QPointF Crossing(const QPointF& a, const QPointF& b, const Edge& edge) {
    const double av = edge.axis == 0 ? a.x() : a.y();
    const double bv = edge.axis == 0 ? b.x() : b.y();
    // The points must lie on opposite sides of the edge, which keeps the divisor from being 0.
    // From 4 to 16 with the limit at 10, t is 0.5.
    const double t = (edge.limit - av) / (bv - av);
    return a + (b - a) * t;
}

// Sutherland-Hodgman: the polygon's part on the inner side of each edge.
QPolygonF ClipPolygon(const QPolygonF& polygon, const QRectF& area) {
    const Edge edges[4] = {
        {0, area.left(), false}, {0, area.right(), true}, {1, area.top(), false}, {1, area.bottom(), true}};
    QPolygonF current = polygon;
    for (const Edge& edge : edges) {
        if (current.isEmpty()) break;
        QPolygonF next;
        next.reserve(current.size() + 4);
        for (qsizetype i = 0; i < current.size(); ++i) {
            const QPointF& a = current[i];
            // The last point pairs with the first, so an open figure is clipped as if closed, as
            // filling treats it.
            const QPointF& b = current[(i + 1) % current.size()];
            const bool aIn = Inside(a, edge), bIn = Inside(b, edge);
            if (aIn) next.append(a);
            if (aIn != bIn) next.append(Crossing(a, b, edge));
        }
        current = std::move(next);
    }
    return current;
}

// Liang-Barsky: the part of the segment inside the area, if any.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& area) {
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - area.left(), area.right() - a.x(), a.y() - area.top(), area.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side: it is either wholly beyond it or not limited by
        // it.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment is entering across this side, a positive one leaving.
        // From x = -10 to 30 in an area from 0 to 20, the left side gives t0 = 0.25 and the right
        // one t1 = 0.75, so x runs from 0 to 20.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const QPointF start = a;
    a = start + QPointF(dx, dy) * t0;
    b = start + QPointF(dx, dy) * t1;
    return true;
}

void AddCutOutline(QPainterPath& out, const QPolygonF& line, const QRectF& area) {
    bool open = false;
    QPointF last;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        QPointF a = line[i], b = line[i + 1];
        if (!ClipSegment(a, b, area)) {
            open = false;
            continue;
        }
        if (!open || a != last) out.moveTo(a);
        out.lineTo(b);
        last = b;
        // Only a segment that kept its own end can be continued by the next; after a cut, the line
        // starts a new figure where it comes back, so that no stroke joins the two places.
        open = b == line[i + 1];
    }
}

bool Finite(const QRectF& rect) {
    return std::isfinite(rect.left()) && std::isfinite(rect.top()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height());
}

}  // namespace

bool Within(const QRectF& inner, const QRectF& outer) {
    return inner.left() >= outer.left() && inner.right() <= outer.right() && inner.top() >= outer.top() &&
           inner.bottom() <= outer.bottom();
}

QPainterPath CutToArea(const QPainterPath& path, const QRectF& area, bool forFill) {
    // A curve stays within the box of its control points, so bounds that fit prove that the whole
    // path does, without flattening it.
    const QRectF bounds = path.controlPointRect();
    if (!Finite(bounds)) return {};
    if (Within(bounds, area)) return path;
    QPainterPath out;
    out.setFillRule(path.fillRule());
    const QList<QPolygonF> figures = path.toSubpathPolygons();
    for (const QPolygonF& figure : figures) {
        if (forFill) {
            const QPolygonF cut = ClipPolygon(figure, area);
            // Fewer than three points enclose nothing to fill.
            if (cut.size() >= 3) out.addPolygon(cut), out.closeSubpath();
        } else {
            AddCutOutline(out, figure, area);
        }
    }
    return out;
}
