#include "platform/backend/QtCanvasPainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "platform/backend/MetafilePicture.h"
#include "platform/backend/QtConvert.h"
#include "platform/classlib/Metafile.h"

namespace {

// Beyond this, coordinates lie off every device; clamping there keeps
// widths and heights inside 32 bits without moving anything visible.
constexpr int32_t kFarAway = 1 << 28;

int32_t Clamped(int32_t value) { return std::clamp(value, -kFarAway, kFarAway); }

// Windows takes a rectangle's corners in either order.
TRect Ordered(const TRect& rect) {
    return TRect{std::min(rect.Left, rect.Right), std::min(rect.Top, rect.Bottom), std::max(rect.Left, rect.Right),
                 std::max(rect.Top, rect.Bottom)};
}

TRect Normalized(const TRect& rect) {
    const TRect ordered = Ordered(rect);
    return TRect{Clamped(ordered.Left), Clamped(ordered.Top), Clamped(ordered.Right), Clamped(ordered.Bottom)};
}

// Thin lines up to this many pixels are stepped pixel by pixel.
constexpr int64_t kMaxSteppedLine = 1 << 16;

bool IsEmpty(const TRect& rect) { return rect.Right <= rect.Left || rect.Bottom <= rect.Top; }

int32_t PenWidth(const TPen& pen) { return std::max<int32_t>(1, pen.Width); }

// A styled pattern exists only for thin pens; a wider pen draws solid, as
// on Windows.
bool IsStyled(const TPen& pen) { return pen.Style != psSolid && pen.Style != psClear && PenWidth(pen) == 1; }

// The pixels a thin styled pen sets and skips, repeating; empty for solid.
std::vector<bool> DashPattern(TPenStyle style) {
    auto runs = [](std::initializer_list<int> lengths) {
        std::vector<bool> pattern;
        bool on = true;
        for (int length : lengths) {
            pattern.insert(pattern.end(), static_cast<size_t>(length), on);
            on = !on;
        }
        return pattern;
    };
    switch (style) {
        case psDash: return runs({18, 6});
        case psDot: return runs({3, 3});
        case psDashDot: return runs({9, 6, 3, 6});
        case psDashDotDot: return runs({9, 3, 3, 3, 3, 3});
        default: return {};
    }
}

QPen ToQPen(const TPen& pen) {
    QPen qpen(ToQColor(pen.Color));
    const int32_t width = PenWidth(pen);
    qpen.setWidth(width);
    qpen.setCosmetic(width == 1);
    qpen.setCapStyle(width == 1 ? Qt::FlatCap : Qt::RoundCap);
    qpen.setJoinStyle(Qt::RoundJoin);
    if (IsStyled(pen)) {
        // The same on and off lengths as the thin stepped lines, in pen widths.
        const std::vector<bool> pattern = DashPattern(pen.Style);
        QList<qreal> dashes;
        size_t i = 0;
        while (i < pattern.size()) {
            size_t j = i;
            while (j < pattern.size() && pattern[j] == pattern[i]) ++j;
            dashes.append(static_cast<qreal>(j - i));
            i = j;
        }
        qpen.setDashPattern(dashes);
    }
    return qpen;
}

}  // namespace

QtCanvasPainter::QtCanvasPainter(QPainter* painter) : painter_(painter) {
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, false);
}

void QtCanvasPainter::Rectangle(const TRect& rect, const TPen& pen, const TBrush& brush) {
    const TRect area = Normalized(rect);
    if (pen.Style == psClear) {
        // Without a pen Windows fills one pixel less to the right and below.
        FillRect(TRect{area.Left, area.Top, area.Right - 1, area.Bottom - 1}, brush);
        return;
    }
    const int32_t inset = IsStyled(pen) ? 1 : PenWidth(pen);
    FillRect(TRect{area.Left + inset, area.Top + inset, area.Right - inset, area.Bottom - inset}, brush);
    Frame(area, pen);
}

void QtCanvasPainter::FillRect(const TRect& rect, const TBrush& brush) {
    const TRect area = Normalized(rect);
    if (brush.Style == bsClear || IsEmpty(area)) return;
    painter_->fillRect(ToQRect(area), ToQColor(brush.Color));
}

// The outline lies inside the rectangle: a pen of width w covers the
// outermost w pixels on each side.
void QtCanvasPainter::Frame(const TRect& area, const TPen& pen) {
    if (IsEmpty(area)) return;
    if (IsStyled(pen)) {
        const int32_t r = area.Right - 1;
        const int32_t b = area.Bottom - 1;
        ThinLine({area.Left, area.Top}, {r, area.Top}, pen);
        ThinLine({r, area.Top}, {r, b}, pen);
        ThinLine({r, b}, {area.Left, b}, pen);
        ThinLine({area.Left, b}, {area.Left, area.Top}, pen);
        if (r == area.Left && b == area.Top) ThinLine({r, b}, {r + 1, b}, pen);
        return;
    }
    const int32_t w = std::min({PenWidth(pen), (area.Right - area.Left + 1) / 2, (area.Bottom - area.Top + 1) / 2});
    const QColor color = ToQColor(pen.Color);
    const int32_t width = area.Right - area.Left;
    const int32_t height = area.Bottom - area.Top;
    painter_->fillRect(QRect(area.Left, area.Top, width, w), color);
    painter_->fillRect(QRect(area.Left, area.Bottom - w, width, w), color);
    painter_->fillRect(QRect(area.Left, area.Top, w, height), color);
    painter_->fillRect(QRect(area.Right - w, area.Top, w, height), color);
}

// The end point itself is not drawn, so that lines drawn one after another
// meet without painting their joints twice. The toolkit's thin lines leave
// out whichever end it sorts last, so thin lines are stepped here.
void QtCanvasPainter::Line(TPoint from, TPoint to, const TPen& pen) {
    if (pen.Style == psClear) return;
    if (from.x == to.x && from.y == to.y) return;
    if (PenWidth(pen) == 1) {
        ThinLine(from, to, pen);
        return;
    }
    // Wide pens are centred on the pixel centres of the line.
    painter_->setPen(ToQPen(pen));
    painter_->drawLine(QPointF(from.x + 0.5, from.y + 0.5), QPointF(to.x + 0.5, to.y + 0.5));
}

void QtCanvasPainter::ThinLine(TPoint from, TPoint to, const TPen& pen) {
    const QColor color = ToQColor(pen.Color);
    const std::vector<bool> pattern = IsStyled(pen) ? DashPattern(pen.Style) : std::vector<bool>{};
    if (from.x == to.x && from.y == to.y) return;
    if (pattern.empty() && (from.x == to.x || from.y == to.y)) {
        // Straight runs, the common case of frames and table rules.
        const int32_t x0 = from.x == to.x ? from.x : std::min(from.x, to.x + (to.x < from.x ? 1 : 0));
        const int32_t y0 = from.y == to.y ? from.y : std::min(from.y, to.y + (to.y < from.y ? 1 : 0));
        const int32_t w = from.x == to.x ? 1 : std::abs(to.x - from.x);
        const int32_t h = from.y == to.y ? 1 : std::abs(to.y - from.y);
        painter_->fillRect(QRect(x0, y0, w, h), color);
        return;
    }
    // Bresenham's steps from the start up to, not including, the end.
    const int64_t dx = std::abs(static_cast<int64_t>(to.x) - from.x);
    const int64_t dy = -std::abs(static_cast<int64_t>(to.y) - from.y);
    const int32_t sx = from.x < to.x ? 1 : -1;
    const int32_t sy = from.y < to.y ? 1 : -1;
    const int64_t steps = std::max(dx, -dy);
    if (steps > kMaxSteppedLine) {
        // Far longer than any device: the toolkit clips it, at the price of
        // choosing for itself which end it leaves out.
        painter_->setPen(ToQPen(pen));
        painter_->drawLine(ToQPoint(from), ToQPoint(to));
        return;
    }
    QPolygon points;
    points.reserve(static_cast<int>(steps));
    int64_t error = dx + dy;
    int32_t x = from.x;
    int32_t y = from.y;
    for (int64_t i = 0; i < steps; ++i) {
        if (pattern.empty() || pattern[static_cast<size_t>(i % static_cast<int64_t>(pattern.size()))])
            points.append(QPoint(x, y));
        const int64_t twice = 2 * error;
        if (twice >= dy) error += dy, x += sx;
        if (twice <= dx) error += dx, y += sy;
    }
    QPen dotPen(color);
    dotPen.setWidth(1);
    dotPen.setCosmetic(true);
    painter_->setPen(dotPen);
    painter_->drawPoints(points);
}

void QtCanvasPainter::Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) {
    const TRect area = Ordered(rect);
    if (IsEmpty(area)) return;
    const QRectF box = ToQRectF(area);
    if (brush.Style != bsClear) {
        QPainterPath path;
        path.addEllipse(box);
        painter_->fillPath(path, ToQColor(brush.Color));
    }
    if (pen.Style == psClear) return;
    // The pen's stroke runs inside the box, centred half its width in.
    QPen qpen = ToQPen(pen);
    qpen.setCosmetic(false);
    const qreal half = PenWidth(pen) / 2.0;
    painter_->setPen(qpen);
    painter_->setBrush(Qt::NoBrush);
    painter_->drawEllipse(box.adjusted(half, half, -half, -half));
}

// The point is the top left of the text cell; an opaque brush fills the
// cell behind the text with its colour, a clear one leaves it.
void QtCanvasPainter::Text(TPoint at, const std::string& text, const TFont& font, const TBrush& brush) {
    if (text.empty()) return;
    const QString qtext = ToQString(text);
    painter_->setFont(ToQFont(font));
    const QFontMetrics metrics = painter_->fontMetrics();
    if (brush.Style != bsClear)
        painter_->fillRect(QRect(at.x, at.y, metrics.horizontalAdvance(qtext), metrics.ascent() + metrics.descent()),
                           ToQColor(brush.Color));
    QPen textPen(ToQColor(font.Color));
    textPen.setCosmetic(true);
    painter_->setPen(textPen);
    painter_->drawText(QPoint(at.x, at.y + metrics.ascent()), qtext);
}

// An image that cannot be made into a picture draws nothing, and nothing
// is raised while painting.
void QtCanvasPainter::StretchDraw(const TRect& rect, const TMetafile& metafile) {
    if (metafile.Empty()) return;
    if (const MetafilePicture* picture = metafile.Picture()) picture->Draw(*painter_, Ordered(rect));
}
