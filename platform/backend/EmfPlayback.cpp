#include "platform/backend/EmfPlayback.h"

#include <uemf.h>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <variant>

#include "platform/backend/QtConvert.h"

namespace {

// A filled and outlined figure; either part may be absent (Qt::NoBrush,
// Qt::NoPen). Coordinates are pixels of the image's reference device.
struct ShapeStep {
    enum Form : uint8_t { Box, Round, Polygon, Line } form;
    QRectF fillArea;
    QRectF strokeArea;
    QPolygonF points;
    QBrush brush;
    QPen pen;
};

// A text run whose cell's top left is the origin, with its characters at
// the advances the recording measured.
struct TextStep {
    QFont font;
    QPointF origin;
    qreal ascent = 0;
    qreal width = 0;  // the recorded advances together
    QString text;
    std::optional<QGlyphRun> glyphs;
    // Underline and strike-out across the advances, below and above the
    // baseline; the toolkit misplaces a glyph run's own under a transform.
    std::vector<QRectF> strokes;
    QColor color;
    std::optional<QRectF> background;
    QColor backColor;
};

}  // namespace

struct EmfPlayback::Step {
    std::variant<ShapeStep, TextStep> drawing;
};

namespace {

template <typename T>
T Read(const uint8_t* data, size_t offset) {
    T value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

TColor ToTColor(U_COLORREF color) {
    return static_cast<TColor>(color.Red) | static_cast<TColor>(color.Green) << 8 |
           static_cast<TColor>(color.Blue) << 16;
}

// The object table of the device context being played, and what is
// selected into it: copies, so that deleting an object after selecting it
// (as every recording does at its end) changes nothing selected.
using Object = std::variant<std::monostate, TPen, TBrush, TFont>;

struct DeviceState {
    std::vector<Object> objects;
    TPen pen;
    TBrush brush;
    std::optional<TFont> font;  // none while a stock font is in
    TColor textColor = clBlack;
    TColor backColor = clWhite;
    bool opaque = true;
    TPoint position{0, 0};
};

// The pixels a thin styled pen sets and skips, as the canvas draws them.
QList<qreal> DashLengths(TPenStyle style) {
    switch (style) {
        case psDash: return {18, 6};
        case psDot: return {3, 3};
        case psDashDot: return {9, 6, 3, 6};
        case psDashDotDot: return {9, 3, 3, 3, 3, 3};
        default: return {};
    }
}

// Pens scale with the picture: a one-pixel line on the reference device is
// a hundredth of an inch wide on paper, not one dot of the printer.
QPen ToScaledPen(const TPen& pen) {
    if (pen.Style == psClear) return QPen(Qt::NoPen);
    const int32_t width = std::max<int32_t>(1, pen.Width);
    QPen qpen(ToQColor(pen.Color), width);
    qpen.setCapStyle(width == 1 ? Qt::FlatCap : Qt::RoundCap);
    qpen.setJoinStyle(Qt::RoundJoin);
    // A styled pattern exists only for thin pens, as on Windows.
    if (width == 1 && pen.Style != psSolid) qpen.setDashPattern(DashLengths(pen.Style));
    return qpen;
}

QBrush ToBrush(const TBrush& brush) {
    return brush.Style == bsClear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brush.Color));
}

QRectF OrderedBox(const U_RECTL& box) {
    const double left = std::min(box.left, box.right);
    const double top = std::min(box.top, box.bottom);
    return QRectF(left, top, std::max(box.left, box.right) - left, std::max(box.top, box.bottom) - top);
}

// The outline lies inside the box, a pen of width w covering its outermost
// w pixels; without a pen the fill stops one pixel short right and below.
ShapeStep BoxStep(const U_RECTL& rclBox, const DeviceState& state, ShapeStep::Form form) {
    const QRectF box = OrderedBox(rclBox);
    ShapeStep step{form, box, {}, {}, ToBrush(state.brush), ToScaledPen(state.pen)};
    if (step.pen.style() == Qt::NoPen) {
        if (form == ShapeStep::Box) step.fillArea = box.adjusted(0, 0, -1, -1);
        return step;
    }
    const qreal half = step.pen.widthF() / 2;
    step.strokeArea = box.adjusted(half, half, -half, -half);
    return step;
}

// A line leaves out its end point. A thin one covers, along its length,
// the pixels from the start up to the end; a wide one is centred on the
// pixel centres of its ends.
ShapeStep LineStep(TPoint from, TPoint to, const DeviceState& state) {
    ShapeStep step{ShapeStep::Line, {}, {}, {}, QBrush(Qt::NoBrush), ToScaledPen(state.pen)};
    const QPointF start(from.x + 0.5, from.y + 0.5);
    const QPointF end(to.x + 0.5, to.y + 0.5);
    const QPointF delta = end - start;
    const qreal length = std::hypot(delta.x(), delta.y());
    if (step.pen.style() == Qt::NoPen || length == 0) return step;
    if (step.pen.widthF() <= 1) {
        const QPointF halfBack = delta * (0.5 / length);
        step.points = {start - halfBack, end - halfBack};
    } else {
        step.points = {start, end};
    }
    return step;
}

ShapeStep PolygonStep(const uint8_t* record, uint32_t size, const DeviceState& state, bool& sound) {
    const auto count = Read<uint32_t>(record, offsetof(U_EMRPOLYGON, cptl));
    const size_t points = offsetof(U_EMRPOLYGON, aptl);
    ShapeStep step{ShapeStep::Polygon, {}, {}, {}, ToBrush(state.brush), ToScaledPen(state.pen)};
    if (count > (size - points) / sizeof(U_POINTL)) {
        sound = false;
        return step;
    }
    step.points.reserve(static_cast<qsizetype>(count));
    for (uint32_t i = 0; i < count; ++i) {
        const auto point = Read<U_POINTL>(record, points + i * sizeof(U_POINTL));
        step.points.append(QPointF(point.x, point.y));
    }
    return step;
}

TFont FontOf(const U_LOGFONT& logFont) {
    QString face;
    for (uint16_t unit : logFont.lfFaceName) {
        if (unit == 0) break;
        face.append(QChar(unit));
    }
    TFont font;
    font.Name = FromQString(face);
    font.Height = logFont.lfHeight;
    font.Style = static_cast<uint8_t>((logFont.lfWeight >= U_FW_SEMIBOLD ? fsBold : 0) |
                                      (logFont.lfItalic ? fsItalic : 0) | (logFont.lfUnderline ? fsUnderline : 0) |
                                      (logFont.lfStrikeOut ? fsStrikeOut : 0));
    return font;
}

// Each character at the advance recorded for it, when the font itself has
// a glyph for every one; otherwise the toolkit lays the text out and falls
// back on other fonts where this one has no glyph.
std::optional<QGlyphRun> PlacedGlyphs(const QFont& font, const QString& text, const std::vector<uint32_t>& advances) {
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid()) return std::nullopt;
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    if (glyphs.size() != text.size() || std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end()) return std::nullopt;
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    double x = 0;
    for (uint32_t advance : advances) {
        positions.append(QPointF(x, 0));
        x += advance;
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    return run;
}

// The text record as this program writes it: no clipping or opaque box of
// its own, a string and one advance per character inside the record.
std::optional<TextStep> TextStepOf(const uint8_t* record, uint32_t size, const DeviceState& state) {
    if (!state.font || size < sizeof(U_EMREXTTEXTOUTW)) return std::nullopt;
    const auto text = Read<U_EMRTEXT>(record, offsetof(U_EMREXTTEXTOUTW, emrtext));
    if (text.fOptions != 0 && text.fOptions != U_ETO_NO_RECT) return std::nullopt;
    const size_t dxField =
        offsetof(U_EMREXTTEXTOUTW, emrtext) + sizeof(U_EMRTEXT) + (text.fOptions & U_ETO_NO_RECT ? 0 : sizeof(U_RECTL));
    if (dxField + sizeof(uint32_t) > size) return std::nullopt;
    const auto offDx = Read<uint32_t>(record, dxField);
    const uint64_t chars = text.nChars;
    if (text.offString + chars * 2 > size || offDx + chars * 4 > size) return std::nullopt;

    TextStep step;
    step.text.resize(static_cast<qsizetype>(chars));
    std::vector<uint32_t> advances(chars);
    double width = 0;
    for (size_t i = 0; i < chars; ++i) {
        step.text[static_cast<qsizetype>(i)] = QChar(Read<uint16_t>(record, text.offString + i * 2));
        advances[i] = Read<uint32_t>(record, offDx + i * 4);
        width += advances[i];
    }
    step.font = ToQFont(*state.font);
    step.font.setStyleStrategy(QFont::PreferDefault);
    const QFontMetricsF metrics(step.font);
    step.ascent = metrics.ascent();
    step.origin = QPointF(text.ptlReference.x, text.ptlReference.y);
    step.width = width;
    step.color = ToQColor(state.textColor);
    if (state.opaque) {
        step.background = QRectF(step.origin, QSizeF(width, metrics.ascent() + metrics.descent()));
        step.backColor = ToQColor(state.backColor);
    }
    step.glyphs = PlacedGlyphs(step.font, step.text, advances);
    if (step.glyphs) {
        const qreal thickness = std::max<qreal>(1, metrics.lineWidth());
        if (step.font.underline()) step.strokes.emplace_back(0, metrics.underlinePos(), width, thickness);
        if (step.font.strikeOut()) step.strokes.emplace_back(0, -metrics.strikeOutPos(), width, thickness);
    }
    return step;
}

std::optional<TPen> StockPen(uint32_t object) {
    TPen pen;
    switch (object) {
        case U_WHITE_PEN: pen.Color = clWhite; return pen;
        case U_BLACK_PEN: return pen;
        case U_NULL_PEN: pen.Style = psClear; return pen;
        default: return std::nullopt;
    }
}

std::optional<TBrush> StockBrush(uint32_t object) {
    TBrush brush;
    switch (object) {
        case U_WHITE_BRUSH: return brush;
        case U_LTGRAY_BRUSH: brush.Color = 0xC0C0C0; return brush;
        case U_GRAY_BRUSH: brush.Color = 0x808080; return brush;
        case U_DKGRAY_BRUSH: brush.Color = 0x404040; return brush;
        case U_BLACK_BRUSH: brush.Color = clBlack; return brush;
        case U_NULL_BRUSH: brush.Style = bsClear; return brush;
        default: return std::nullopt;
    }
}

bool IsStockFont(uint32_t object) {
    return object >= U_OEM_FIXED_FONT && object <= U_DEFAULT_GUI_FONT && object != U_DEFAULT_PALETTE;
}

bool SelectStock(uint32_t object, DeviceState& state) {
    if (auto pen = StockPen(object)) {
        state.pen = *pen;
    } else if (auto brush = StockBrush(object)) {
        state.brush = *brush;
    } else if (IsStockFont(object)) {
        state.font.reset();
    } else {
        return false;
    }
    return true;
}

bool Select(uint32_t object, DeviceState& state) {
    if (object & U_STOCK_OBJECT) return SelectStock(object, state);
    if (object == 0 || object >= state.objects.size()) return false;
    const Object& selected = state.objects[object];
    if (const auto* pen = std::get_if<TPen>(&selected)) state.pen = *pen;
    else if (const auto* brush = std::get_if<TBrush>(&selected)) state.brush = *brush;
    else if (const auto* font = std::get_if<TFont>(&selected)) state.font = *font;
    else return false;
    return true;
}

bool Store(uint32_t index, Object object, DeviceState& state) {
    if (index == 0 || index >= state.objects.size()) return false;
    state.objects[index] = std::move(object);
    return true;
}

std::optional<TPen> PenOf(const U_LOGPEN& logPen) {
    if (logPen.lopnStyle > U_PS_NULL) return std::nullopt;  // inside-frame, geometric or custom
    static constexpr TPenStyle kStyles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear};
    TPen pen;
    pen.Style = kStyles[logPen.lopnStyle];
    pen.Width = std::clamp<int32_t>(logPen.lopnWidth.x, 0, 1 << 16);
    pen.Color = ToTColor(logPen.lopnColor);
    return pen;
}

std::optional<TBrush> BrushOf(const U_LOGBRUSH& logBrush) {
    if (logBrush.lbStyle != U_BS_SOLID && logBrush.lbStyle != U_BS_NULL) return std::nullopt;
    TBrush brush;
    brush.Style = logBrush.lbStyle == U_BS_NULL ? bsClear : bsSolid;
    brush.Color = ToTColor(logBrush.lbColor);
    return brush;
}

// Turns one record into the state change or drawing it stands for; false
// for a record outside the set this player knows.
bool Play(const uint8_t* record, uint32_t type, uint32_t size, DeviceState& state,
          std::vector<EmfPlayback::Step>& steps) {
    auto minimum = [size](size_t bytes) { return size >= bytes; };
    switch (type) {
        case U_EMR_HEADER:
        case U_EMR_EOF: return true;
        case U_EMR_CREATEPEN: {
            if (!minimum(sizeof(U_EMRCREATEPEN))) return false;
            const auto made = Read<U_EMRCREATEPEN>(record, 0);
            const std::optional<TPen> pen = PenOf(made.lopn);
            return pen && Store(made.ihPen, *pen, state);
        }
        case U_EMR_CREATEBRUSHINDIRECT: {
            if (!minimum(sizeof(U_EMRCREATEBRUSHINDIRECT))) return false;
            const auto made = Read<U_EMRCREATEBRUSHINDIRECT>(record, 0);
            const std::optional<TBrush> brush = BrushOf(made.lb);
            return brush && Store(made.ihBrush, *brush, state);
        }
        case U_EMR_EXTCREATEFONTINDIRECTW: {
            const size_t logFont = offsetof(U_EMREXTCREATEFONTINDIRECTW, elfw);
            if (!minimum(logFont + sizeof(U_LOGFONT))) return false;
            const auto font = Read<U_LOGFONT>(record, logFont);
            if (font.lfWidth != 0 || font.lfEscapement != 0 || font.lfOrientation != 0) return false;
            return Store(Read<uint32_t>(record, offsetof(U_EMREXTCREATEFONTINDIRECTW, ihFont)), FontOf(font), state);
        }
        case U_EMR_SELECTOBJECT:
            return minimum(sizeof(U_EMRSELECTOBJECT)) &&
                   Select(Read<uint32_t>(record, offsetof(U_EMRSELECTOBJECT, ihObject)), state);
        case U_EMR_DELETEOBJECT:
            return minimum(sizeof(U_EMRDELETEOBJECT)) &&
                   Store(Read<uint32_t>(record, offsetof(U_EMRDELETEOBJECT, ihObject)), std::monostate{}, state);
        case U_EMR_SETTEXTCOLOR:
            if (!minimum(sizeof(U_EMRSETTEXTCOLOR))) return false;
            state.textColor = ToTColor(Read<U_COLORREF>(record, offsetof(U_EMRSETTEXTCOLOR, crColor)));
            return true;
        case U_EMR_SETBKCOLOR:
            if (!minimum(sizeof(U_EMRSETBKCOLOR))) return false;
            state.backColor = ToTColor(Read<U_COLORREF>(record, offsetof(U_EMRSETBKCOLOR, crColor)));
            return true;
        case U_EMR_SETBKMODE: {
            if (!minimum(sizeof(U_EMRSETBKMODE))) return false;
            const auto mode = Read<uint32_t>(record, offsetof(U_EMRSETBKMODE, iMode));
            if (mode != U_OPAQUE && mode != U_TRANSPARENT) return false;
            state.opaque = mode == U_OPAQUE;
            return true;
        }
        case U_EMR_RECTANGLE:
        case U_EMR_ELLIPSE:
            if (!minimum(sizeof(U_EMRRECTANGLE))) return false;
            steps.push_back({BoxStep(Read<U_RECTL>(record, offsetof(U_EMRRECTANGLE, rclBox)), state,
                                     type == U_EMR_RECTANGLE ? ShapeStep::Box : ShapeStep::Round)});
            return true;
        case U_EMR_POLYGON: {
            if (!minimum(offsetof(U_EMRPOLYGON, aptl))) return false;
            bool sound = true;
            steps.push_back({PolygonStep(record, size, state, sound)});
            return sound;
        }
        case U_EMR_MOVETOEX:
        case U_EMR_LINETO: {
            if (!minimum(sizeof(U_EMRMOVETOEX))) return false;
            const auto point = Read<U_POINTL>(record, offsetof(U_EMRMOVETOEX, ptl));
            const TPoint to{point.x, point.y};
            if (type == U_EMR_LINETO) steps.push_back({LineStep(state.position, to, state)});
            state.position = to;
            return true;
        }
        case U_EMR_EXTTEXTOUTW: {
            std::optional<TextStep> text = TextStepOf(record, size, state);
            if (!text) return false;
            steps.push_back({std::move(*text)});
            return true;
        }
        default: return false;
    }
}

// A solid outline as four strips inside the box, square at the corners
// whatever the smoothing; a pen wider than half the box fills it.
void FillFrame(QPainter& painter, const QRectF& box, const QPen& pen) {
    const qreal w = std::min({pen.widthF(), box.width() / 2, box.height() / 2});
    const QColor color = pen.color();
    painter.fillRect(QRectF(box.left(), box.top(), box.width(), w), color);
    painter.fillRect(QRectF(box.left(), box.bottom() - w, box.width(), w), color);
    painter.fillRect(QRectF(box.left(), box.top() + w, w, box.height() - 2 * w), color);
    painter.fillRect(QRectF(box.right() - w, box.top() + w, w, box.height() - 2 * w), color);
}

void DrawShape(QPainter& painter, const ShapeStep& step) {
    switch (step.form) {
        case ShapeStep::Box:
            if (step.brush.style() != Qt::NoBrush && !step.fillArea.isEmpty()) painter.fillRect(step.fillArea, step.brush);
            if (step.pen.style() == Qt::NoPen) return;
            if (step.pen.style() == Qt::SolidLine) {
                FillFrame(painter, step.fillArea, step.pen);
                return;
            }
            painter.setPen(step.pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(step.strokeArea);
            return;
        case ShapeStep::Round: {
            if (step.brush.style() != Qt::NoBrush) {
                QPainterPath path;
                path.addEllipse(step.fillArea);
                painter.fillPath(path, step.brush);
            }
            if (step.pen.style() == Qt::NoPen || step.strokeArea.width() < 0 || step.strokeArea.height() < 0) return;
            painter.setPen(step.pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(step.strokeArea);
            return;
        }
        case ShapeStep::Polygon:
            if (step.points.size() < 2) return;
            if (step.brush.style() != Qt::NoBrush) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(step.brush);
                painter.drawPolygon(step.points, Qt::OddEvenFill);
            }
            if (step.pen.style() == Qt::NoPen) return;
            painter.setPen(step.pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolygon(step.points.translated(0.5, 0.5));
            return;
        case ShapeStep::Line:
            if (step.points.size() != 2) return;
            painter.setPen(step.pen);
            painter.drawLine(step.points[0], step.points[1]);
            return;
    }
}

// Letters squashed below a pixel on either axis of the device show
// nothing. The toolkit's glyph cache cannot render them under such a
// transform and then copies from a bitmap it never made.
bool LettersShow(const QPainter& painter, const TextStep& step) {
    const QTransform toDevice = painter.combinedTransform();
    const qreal across = std::hypot(toDevice.m11(), toDevice.m12()) * step.ascent;
    const qreal down = std::hypot(toDevice.m21(), toDevice.m22()) * step.ascent;
    return across >= 1 && down >= 1;
}

void DrawText(QPainter& painter, const TextStep& step) {
    if (step.background) painter.fillRect(*step.background, step.backColor);
    if (!LettersShow(painter, step)) return;
    painter.setPen(step.color);
    const QPointF baseline = step.origin + QPointF(0, step.ascent);
    if (step.glyphs) {
        painter.drawGlyphRun(baseline, *step.glyphs);
        for (const QRectF& stroke : step.strokes) painter.fillRect(stroke.translated(baseline), step.color);
        return;
    }
    painter.setFont(step.font);
    painter.drawText(baseline, step.text);
}

bool RectWithin(const QRectF& box, const DrawingReach& reach) {
    return box.isNull() || (reach.Holds(box.left(), box.top()) && reach.Holds(box.right(), box.bottom()));
}

// Whether everything the step draws lies within the reach (see EmfScan.h).
bool StepWithin(const EmfPlayback::Step& step, const DrawingReach& reach) {
    if (const auto* text = std::get_if<TextStep>(&step.drawing)) {
        const QPointF end = text->origin + QPointF(text->width, text->ascent);
        return reach.Holds(text->origin.x(), text->origin.y()) && reach.Holds(end.x(), end.y());
    }
    const auto& shape = std::get<ShapeStep>(step.drawing);
    return RectWithin(shape.fillArea, reach) && RectWithin(shape.strokeArea, reach) &&
           std::all_of(shape.points.begin(), shape.points.end(),
                       [&reach](const QPointF& point) { return reach.Holds(point.x(), point.y()); });
}

}  // namespace

std::unique_ptr<EmfPlayback> EmfPlayback::FromRecords(const std::vector<uint8_t>& bytes, const EmfLayout& layout) {
    if (layout.length > bytes.size() || layout.length < sizeof(U_EMRHEADER)) return nullptr;
    DeviceState state;
    state.objects.resize(Read<uint16_t>(bytes.data(), offsetof(U_EMRHEADER, nHandles)));
    std::vector<Step> steps;
    // The scan has seen each record lie within the first layout.length bytes.
    for (size_t offset = 0; offset < layout.length;) {
        const auto emr = Read<U_EMR>(bytes.data(), offset);
        if (!Play(bytes.data() + offset, emr.iType, emr.nSize, state, steps)) return nullptr;
        offset += emr.nSize;
    }
    // Geometry far outside the frame is left to the converter's route,
    // which refuses it.
    const DrawingReach reach = ReachOf(layout);
    for (const Step& step : steps)
        if (!StepWithin(step, reach)) return nullptr;
    return std::make_unique<EmfPlayback>(std::move(steps), layout);
}

EmfPlayback::EmfPlayback(std::vector<Step> steps, const EmfLayout& layout)
    : steps_(std::move(steps)),
      frameLeft_(std::round(layout.frameLeft)),
      frameTop_(std::round(layout.frameTop)),
      frameWidth_(std::max(1.0, std::round(layout.frameWidth))),
      frameHeight_(std::max(1.0, std::round(layout.frameHeight))) {}

EmfPlayback::~EmfPlayback() = default;

// The frame is mapped onto the rectangle, whatever its proportions, and
// nothing reaches outside it. Edges are smoothed, which a page scaled down
// for the screen needs and which leaves pixel-aligned edges sharp.
void EmfPlayback::Draw(QPainter& painter, const TRect& rect) const {
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
    const QRectF target = ToQRectF(rect);
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate(target.topLeft());
    painter.scale(target.width() / frameWidth_, target.height() / frameHeight_);
    painter.translate(-frameLeft_, -frameTop_);
    for (const Step& step : steps_) {
        if (const auto* shape = std::get_if<ShapeStep>(&step.drawing)) DrawShape(painter, *shape);
        else DrawText(painter, std::get<TextStep>(step.drawing));
    }
    painter.restore();
}
