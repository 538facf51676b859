#include "platform/backend/EmfPlayback.h"

#include <uemf.h>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QRawFont>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "platform/backend/EmfBudget.h"
#include "platform/backend/EmfCull.h"
#include "platform/backend/EmfDib.h"
#include "platform/backend/EmfFonts.h"
#include "platform/backend/EmfObjects.h"

namespace {

// Areas of whole pixels keep their coordinates within this reach, where
// adding two of them up cannot overflow.
constexpr int32_t kPixelReach = 1 << 29;

QRectF PixelReach() { return QRectF(-kPixelReach, -kPixelReach, 2.0 * kPixelReach, 2.0 * kPixelReach); }

QRect WholePixels(const QRectF& area) { return area.intersected(PixelReach()).toAlignedRect(); }

bool WithinReach(const QRectF& area) {
    return std::abs(area.left()) <= kPixelReach && std::abs(area.right()) <= kPixelReach &&
           std::abs(area.top()) <= kPixelReach && std::abs(area.bottom()) <= kPixelReach;
}

// A clipping area in pixels of the reference device; inactive is no
// clipping at all. A single rectangle is kept as such, the common case
// that the toolkit clips to fastest; an area of whole pixels, as regions
// and clipping rectangles make, as a set of rectangles, which combine in
// time that grows with their number, where general outlines take far more.
struct Clip {
    bool active = false;
    std::optional<QRectF> rect;
    std::optional<QRegion> pixels;
    QPainterPath area;  // of a rectangle or an outline

    void Set(const QPainterPath& path) {
        active = true;
        area = path;
        rect.reset();
        pixels.reset();
    }
    void SetRect(const QRectF& box) {
        active = true;
        rect = box;
        pixels.reset();
        area = QPainterPath();
        area.addRect(box);
    }
    void SetPixels(const QRegion& region) {
        active = true;
        pixels = region;
        rect.reset();
        area = QPainterPath();
    }
    QPainterPath Area() const {
        if (!pixels) return area;
        QPainterPath path;
        path.addRegion(*pixels);
        return path;
    }
    // The area as whole pixels, where it is made of them.
    std::optional<QRegion> Pixels() const {
        if (pixels) return pixels;
        if (rect && WithinReach(*rect) && QRectF(rect->toRect()) == *rect) return QRegion(rect->toRect());
        return std::nullopt;
    }
};

// The device context's state, as saving and restoring take it.
struct DeviceContext {
    uint32_t mapMode = U_MM_TEXT;
    QPointF windowOrg, viewportOrg;
    QSizeF windowExt{1, 1}, viewportExt{1, 1};
    QTransform world;
    EmfPen pen;
    EmfBrush brush;
    EmfFont font = std::get<EmfFont>(*StockObject(U_SYSTEM_FONT));
    QColor textColor = Qt::black, backColor = Qt::white;
    bool opaque = true;
    uint32_t textAlign = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    uint32_t rop2 = U_R2_COPYPEN;
    uint32_t stretchMode = U_STRETCH_ANDSCANS;
    double miterLimit = 10;
    bool clockwise = false;
    QPointF position;
    Clip clip, meta;
    EmfPaletteRef palette;  // none: the default palette
};

bool Finite(double value) { return std::isfinite(value); }

// Whether two areas meet; unlike the toolkit's own test, a flat one (a
// straight line's bounds) meets what it crosses.
bool Meets(const QRectF& a, const QRectF& b) {
    return a.left() <= b.right() && a.right() >= b.left() && a.top() <= b.bottom() && a.bottom() >= b.top();
}

bool Usable(const QTransform& t) {
    const double det = t.determinant();
    return Finite(t.m11()) && Finite(t.m12()) && Finite(t.m21()) && Finite(t.m22()) && Finite(t.dx()) &&
           Finite(t.dy()) && std::abs(det) > 1e-12 && Finite(det);
}

QTransform TransformOf(const U_XFORM& x) { return QTransform(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy); }

bool AxisAligned(const QTransform& t) { return t.m12() == 0 && t.m21() == 0; }

QRectF Ordered(double l, double t, double r, double b) {
    return QRectF(QPointF(std::min(l, r), std::min(t, b)), QPointF(std::max(l, r), std::max(t, b)));
}

// The dashes of a thin styled pen in device pixels, and of a wide one in
// pen widths, as the graphics interface draws them.
QList<qreal> ThinDashes(uint32_t style) {
    switch (style) {
        case U_PS_DASH:
            return {18, 6};
        case U_PS_DOT:
            return {3, 3};
        case U_PS_DASHDOT:
            return {9, 6, 3, 6};
        case U_PS_DASHDOTDOT:
            return {9, 3, 3, 3, 3, 3};
        case U_PS_ALTERNATE:
            return {1, 1};
        default:
            return {};
    }
}

QList<qreal> WideDashes(uint32_t style) {
    switch (style) {
        case U_PS_DASH:
            return {3, 1};
        case U_PS_DOT:
            return {1, 1};
        case U_PS_DASHDOT:
            return {3, 1, 1, 1};
        case U_PS_DASHDOTDOT:
            return {3, 1, 1, 1, 1, 1};
        default:
            return {};
    }
}

// A hatch as an 8 x 8 texture of its lines on clear ground. The toolkit's
// own hatch brushes keep pixmaps in a cache that its shutdown then frees
// after the pixmap system is gone, which crashed the program on exit.
QImage HatchImage(Qt::BrushStyle hatch, QColor color) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool horizontal = y == 7, vertical = x == 7;
            const bool down = x == y, up = x + y == 7;
            bool set = false;
            switch (hatch) {
                case Qt::HorPattern:
                    set = horizontal;
                    break;
                case Qt::VerPattern:
                    set = vertical;
                    break;
                case Qt::FDiagPattern:
                    set = down;
                    break;
                case Qt::BDiagPattern:
                    set = up;
                    break;
                case Qt::CrossPattern:
                    set = horizontal || vertical;
                    break;
                case Qt::DiagCrossPattern:
                    set = down || up;
                    break;
                default:
                    set = true;
            }
            if (set) image.setPixel(x, y, color.rgba());
        }
    return image;
}

QPainter::CompositionMode RasterMode(uint32_t rop2) {
    switch (rop2) {
        case U_R2_BLACK:
            return QPainter::RasterOp_ClearDestination;
        case U_R2_NOTMERGEPEN:
            return QPainter::RasterOp_NotSourceAndNotDestination;
        case U_R2_MASKNOTPEN:
            return QPainter::RasterOp_NotSourceAndDestination;
        case U_R2_NOTCOPYPEN:
            return QPainter::RasterOp_NotSource;
        case U_R2_MASKPENNOT:
            return QPainter::RasterOp_SourceAndNotDestination;
        case U_R2_NOT:
            return QPainter::RasterOp_NotDestination;
        case U_R2_XORPEN:
            return QPainter::RasterOp_SourceXorDestination;
        case U_R2_NOTMASKPEN:
            return QPainter::RasterOp_NotSourceOrNotDestination;
        case U_R2_MASKPEN:
            return QPainter::RasterOp_SourceAndDestination;
        case U_R2_NOTXORPEN:
            return QPainter::RasterOp_NotSourceXorDestination;
        case U_R2_MERGENOTPEN:
            return QPainter::RasterOp_NotSourceOrDestination;
        case U_R2_MERGEPENNOT:
            return QPainter::RasterOp_SourceOrNotDestination;
        case U_R2_MERGEPEN:
            return QPainter::RasterOp_SourceOrDestination;
        case U_R2_WHITE:
            return QPainter::RasterOp_SetDestination;
        default:
            return QPainter::CompositionMode_SourceOver;
    }
}

// Windows-1252, the code page of narrow text in the images met.
QString Narrow(const uint8_t* bytes, size_t count) {
    static constexpr char16_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                           0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                           0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
    QString text(static_cast<qsizetype>(count), QChar());
    for (size_t i = 0; i < count; ++i)
        text[static_cast<qsizetype>(i)] =
            QChar(bytes[i] >= 0x80 && bytes[i] < 0xA0 ? kHigh[bytes[i] - 0x80] : bytes[i]);
    return text;
}

constexpr uint8_t kSymbolCharSet = 2;
constexpr uint32_t kMaxObjects = 1 << 16;
constexpr size_t kMaxSavedStates = 4096;
constexpr int kMaxFontPixels = 4096;

// What a record's kept bitmaps serve: its bitmaps as decoded, then the
// work done on them.
enum BitmapUse : uint8_t {
    kSourceBitmap,
    kAlphaBitmap,  // with its alpha, premultiplied
    kKeyedBitmap,  // clear where it has the transparent colour
    kMaskBitmap,
    kPatternBitmap,
    kPrepared = EmfBitmaps::kDerived,  // mirrored or through a raster operation
    kMasked,
    kColouredPattern,
};

constexpr uint32_t kSourceCopyRop = 0xCC0020;
constexpr double kWholeBitmapPixels = 1 << 20;

// The bitmap's pixel under the point of the bitmap's own pixels; clear
// where the decoded part does not reach.
QRgb PixelAt(const EmfBitmap& bitmap, double x, double y) {
    if (!bitmap.covers.contains(x, y)) return 0;
    const int column =
        std::clamp(static_cast<int>((x - bitmap.covers.left()) * bitmap.ScaleX()), 0, bitmap.pixels.width() - 1);
    const int row =
        std::clamp(static_cast<int>((y - bitmap.covers.top()) * bitmap.ScaleY()), 0, bitmap.pixels.height() - 1);
    return reinterpret_cast<const QRgb*>(bitmap.pixels.constScanLine(row))[column];
}

bool InBitmap(const EmfBitmap& bitmap, double x, double y) {
    return x >= 0 && y >= 0 && x < bitmap.whole.width() && y < bitmap.whole.height();
}

// Whether a mask is dark under the point of its own pixels, as it is too
// where the point lies in it beyond its decoded part; a point outside the
// mask is not.
bool MaskDarkAt(const EmfBitmap& mask, QPointF at) {
    return InBitmap(mask, at.x(), at.y()) && qGray(PixelAt(mask, at.x(), at.y())) <= 127;
}

// The centre of a decoded pixel in the bitmap's own pixels.
QPointF CentreOf(const EmfBitmap& bitmap, int column, int row) {
    return QPointF(bitmap.covers.left() + (column + 0.5) / bitmap.ScaleX(),
                   bitmap.covers.top() + (row + 0.5) / bitmap.ScaleY());
}

// A dashed pen's pattern: the length of its period on the device and the
// dashes in it.
struct DashPeriod {
    double length;
    double dashes;
};

// None for a pen drawn without a pattern of its own, or one that repeats
// at no length.
std::optional<DashPeriod> DashPeriodOf(const QPen& pen) {
    if (pen.style() != Qt::CustomDashLine) return std::nullopt;
    const QList<qreal> pattern = pen.dashPattern();
    double length = 0;
    for (qreal dash : pattern) length += dash;
    length *= pen.widthF();
    const double dashes = static_cast<double>(pattern.size() / 2);
    if (length <= 0 || dashes == 0) return std::nullopt;
    return DashPeriod{length, dashes};
}

// A stroke of many dashes goes to the rasteriser a few hundred dashes at a
// time. Each piece begins where the pattern begins, so the dashes fall where
// they would in one stroke; only a raster operation that is no plain paint
// could tell the pieces' overlaps apart, and only where dashes cross.
std::vector<QPainterPath> DashPieces(const QPainterPath& device, const std::optional<DashPeriod>& period) {
    if (!period || device.length() / period->length * period->dashes <= kMaxDashesPerPiece) return {device};
    return PiecesAlong(device, std::max(1.0, std::floor(kMaxDashesPerPiece / period->dashes)) * period->length);
}

}  // namespace

namespace {
struct PreparedFont;
}

struct EmfPlayback::State {
    State(QPainter& painter, const EmfImageFacts& facts, const QTransform& toTarget, EmfBitmaps& bitmaps);
    ~State();

    void Play(const EmfRecordView& r, size_t offset);

    // Mapping
    QTransform ToDevice();
    double LinearScale();
    QPointF Device(QPointF logical) { return ToDevice().map(logical); }
    QPainterPath Device(const QPainterPath& logical) { return ToDevice().map(logical); }
    void MappingChanged() { mappingDirty_ = true; }

    // Drawing
    bool Prepare();
    void ApplyClip();
    bool SetRop(QColor& color);
    void EndRop();
    void DrawShape(const QPainterPath& device, bool fill, bool stroke, bool openEnds, bool fillOffset);
    bool WithinPaintBudget(const QRectF& device, bool fill, double penWidth);
    double paintLeft_;  // of the budget of filled and outlined figures, in target pixels
    void FillDevice(const QPainterPath& device, const EmfBrush& brush, bool offset);
    void StrokeDevice(const QPainterPath& device, bool openEnds);
    QPainterPath WithinDashBudget(const QPainterPath& device, const std::optional<DashPeriod>& period, double penWidth);
    void Hairline(const QPainterPath& device, bool openEnds, const QList<qreal>& dashes, QColor color);
    bool StraightRun(const QPainterPath& device, double width, Qt::PenCapStyle cap, QColor color);
    bool StraightRun(QPointF a, QPointF b, double width, Qt::PenCapStyle cap, QColor color);
    bool PlainSegment(QPointF a, QPointF b);
    double PenDeviceWidth();
    double DeviceShrink();

    // Geometry records
    std::vector<QPointF> Points(const EmfRecordView& r, size_t countAt, size_t pointsAt, bool small);
    void Lines(const std::vector<QPointF>& points, bool fromPosition, bool bezier);
    void Polygon(const std::vector<std::vector<QPointF>>& figures);
    void PolyPoly(const EmfRecordView& r, bool small, bool closed);
    void Box(const EmfRecordView& r);
    void ArcRecord(const EmfRecordView& r);
    void AngleArc(const EmfRecordView& r);
    void PolyDraw(const EmfRecordView& r, bool small);
    QRectF DeviceBox(const U_RECTL& box, bool& aligned);
    QPainterPath BoxPath(const U_RECTL& box, uint32_t type, const U_SIZEL& corner);

    // Paths
    void BeginFigure() { BeginFigureAt(dc_.position); }
    void BeginFigureAt(QPointF logical);
    void AddToPath(const QPainterPath& device, bool closedFigure);

    // Clipping
    QPainterPath Everything() const;
    void Combine(Clip& clip, const QPainterPath& region, uint32_t mode);
    void Combine(Clip& clip, const QRegion& region, uint32_t mode);
    void ClipRect(const U_RECTL& box, bool exclude);
    std::optional<QRegion> Region(const EmfRecordView& r, size_t at, uint32_t bytes);
    void FillRegion(const EmfRecordView& r);

    // Text
    PreparedFont& FontFor(double em, double cell, double widthScale, double aspect);
    bool MayFallBack(PreparedFont& prepared, char32_t sign);
    double letterAreaLeft_;                    // of the budget of letters, in target pixels
    int fallingBack_ = 0;                      // fonts whose missing signs came from other fonts
    std::set<QChar::Script> fallbackScripts_;  // the scripts of those signs
    using FontKey = std::tuple<QString, int, int, int, bool, double, double, double, double>;
    std::map<FontKey, PreparedFont> fonts_;
    void Text(const EmfRecordView& r, size_t textAt, bool wide, QPointF fallbackScale);
    void SmallText(const EmfRecordView& r);
    // rises: the vertical advances of text recorded with them, upward in
    // logical units as the recording system takes them.
    void DrawText(QPointF reference, const QString& text, const std::vector<double>& advances, uint32_t options,
                  const std::optional<QRectF>& box, const std::vector<double>& rises = {});

    // Bitmaps
    std::optional<QSize> BitmapSize(const EmfRecordView& r, size_t offset, const EmfDibPlace& place, uint8_t use);
    const EmfBitmap* Bitmap(const EmfRecordView& r, size_t offset, const EmfDibPlace& place, uint8_t use,
                            const QRectF& source, QSizeF shown, const std::function<void(QImage&)>& finish = {});
    const EmfBitmap* Derived(size_t offset, uint8_t use, uint64_t variant, const std::function<EmfBitmap()>& make,
                             EmfBitmap* unkept);
    QSizeF Shown(const QRectF& logical);
    EmfBrush PatternBrush(const EmfRecordView& r, size_t offset);
    void Blit(const EmfRecordView& r, size_t offset);
    void MaskBlit(const EmfRecordView& r, size_t offset);
    void Parallelogram(const EmfRecordView& r, size_t offset);
    void DrawImage(QRectF logical, const EmfBitmap& bitmap, QRectF source, uint32_t rop, double opacity, size_t offset);
    void FillArea(const QPainterPath& device, QColor color);
    void Gradient(const EmfRecordView& r);

    // Objects
    void Select(uint32_t index);
    void SelectPalette(uint32_t index);
    EmfPaletteRef StoredPalette(uint32_t index) const;
    const EmfPalette& Palette() const { return dc_.palette ? *dc_.palette : EmfPalette::Default(); }
    void Store(uint32_t index, EmfObject object);

    QPainter& painter_;
    EmfImageFacts facts_;
    QTransform toTarget_;
    double targetScale_;
    QRectF cullArea_, cutArea_;
    bool raster_;
    EmfBitmaps& bitmaps_;
    std::vector<EmfObject> objects_;
    DeviceContext dc_;
    std::vector<DeviceContext> saved_;
    QPainterPath path_;
    bool inPath_ = false, figureOpen_ = false;
    QPointF figureStart_;
    bool clipDirty_ = true;
    QTransform toDevice_;
    bool mappingDirty_ = true;
};

EmfPlayback::State::State(QPainter& painter, const EmfImageFacts& facts, const QTransform& toTarget,
                          EmfBitmaps& bitmaps)
    : painter_(painter),
      facts_(facts),
      toTarget_(toTarget),
      targetScale_(std::sqrt(std::abs(toTarget.determinant()))),
      raster_(painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster),
      bitmaps_(bitmaps),
      objects_(std::min<uint32_t>(std::max<uint32_t>(facts.handles, 1), kMaxObjects)) {
    // Anything beyond the frame is clipped off; figures are culled a little
    // outside it and cut a frame's size beyond it, which keeps joins, caps
    // and dashes near the edges as they are.
    const QRectF& f = facts_.frame;
    cullArea_ = f.adjusted(-2, -2, 2, 2);
    const double margin = std::max(f.width(), f.height()) + 16;
    cutArea_ = f.adjusted(-margin, -margin, margin, margin);
    const QRectF onTarget = toTarget_.mapRect(f);
    const double budgetArea = std::max(onTarget.width() * onTarget.height(), kLeastBudgetTarget);
    letterAreaLeft_ = kMaxLetterAreaPerTarget * budgetArea;
    paintLeft_ = kMaxPaintedAreaPerTarget * budgetArea;
    painter_.save();
    painter_.setTransform(toTarget_);
    painter_.setClipRect(f, Qt::IntersectClip);
    painter_.save();
}

EmfPlayback::State::~State() {
    painter_.restore();
    painter_.restore();
}

// ---- Mapping -------------------------------------------------------------

QTransform EmfPlayback::State::ToDevice() {
    if (!mappingDirty_) return toDevice_;
    double sx = 1, sy = 1;
    const double mmX = facts_.pixelsPerMillimetreX, mmY = facts_.pixelsPerMillimetreY;
    switch (dc_.mapMode) {
        case U_MM_LOMETRIC:
            sx = mmX * 0.1, sy = -mmY * 0.1;
            break;
        case U_MM_HIMETRIC:
            sx = mmX * 0.01, sy = -mmY * 0.01;
            break;
        case U_MM_LOENGLISH:
            sx = mmX * 0.254, sy = -mmY * 0.254;
            break;
        case U_MM_HIENGLISH:
            sx = mmX * 0.0254, sy = -mmY * 0.0254;
            break;
        case U_MM_TWIPS:
            sx = mmX * 25.4 / 1440, sy = -mmY * 25.4 / 1440;
            break;
        case U_MM_ISOTROPIC:
        case U_MM_ANISOTROPIC:
            sx = dc_.viewportExt.width() / dc_.windowExt.width();
            sy = dc_.viewportExt.height() / dc_.windowExt.height();
            if (dc_.mapMode == U_MM_ISOTROPIC) {
                const double m = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        default:
            break;
    }
    const QTransform page(sx, 0, 0, sy, dc_.viewportOrg.x() - dc_.windowOrg.x() * sx,
                          dc_.viewportOrg.y() - dc_.windowOrg.y() * sy);
    toDevice_ = dc_.world * page;
    if (!Usable(toDevice_)) toDevice_ = QTransform(0, 0, 0, 0, 0, 0);
    mappingDirty_ = false;
    return toDevice_;
}

double EmfPlayback::State::LinearScale() { return std::sqrt(std::abs(ToDevice().determinant())); }

// ---- Drawing -------------------------------------------------------------

void EmfPlayback::State::ApplyClip() {
    if (!clipDirty_) return;
    painter_.restore();
    painter_.save();
    painter_.setTransform(toTarget_);
    for (const Clip* clip : {&dc_.meta, &dc_.clip}) {
        if (!clip->active) continue;
        if (clip->rect)
            painter_.setClipRect(*clip->rect, Qt::IntersectClip);
        else
            painter_.setClipPath(clip->Area(), Qt::IntersectClip);
    }
    // Lines and shapes cover whole pixels, as on the system that recorded
    // them, which also spares the rasteriser its coverage sums; letters
    // keep their smoothing.
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    clipDirty_ = false;
}

// False when nothing can show: a mapping that flattens everything.
bool EmfPlayback::State::Prepare() {
    if (ToDevice().determinant() == 0) return false;
    ApplyClip();
    return true;
}

// The binary raster operation on the pen's or brush's colour: on a device
// whose pixels the toolkit combines itself it is done there; elsewhere the
// operations that need the destination draw as a copy. False when nothing
// is to be drawn.
bool EmfPlayback::State::SetRop(QColor& color) {
    switch (dc_.rop2) {
        case U_R2_COPYPEN:
            return true;
        case U_R2_NOP:
            return false;
        default:
            break;
    }
    if (raster_) {
        painter_.setCompositionMode(RasterMode(dc_.rop2));
        return true;
    }
    if (dc_.rop2 == U_R2_BLACK)
        color = Qt::black;
    else if (dc_.rop2 == U_R2_WHITE)
        color = Qt::white;
    else if (dc_.rop2 == U_R2_NOTCOPYPEN)
        color = QColor(255 - color.red(), 255 - color.green(), 255 - color.blue());
    return true;
}

void EmfPlayback::State::EndRop() {
    if (dc_.rop2 == U_R2_COPYPEN) return;
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// A pen far wider than the frame covers all of it near its line; wider
// still, it would only cost the rasteriser its extent.
double EmfPlayback::State::PenDeviceWidth() {
    if (dc_.pen.kind != EmfPen::Geometric) return 0;
    const double widest = 2 * std::max(facts_.frame.width(), facts_.frame.height());
    return std::min(dc_.pen.width * LinearScale(), widest);
}

// How far an inside-frame pen draws its outline in from the figure's edge.
double EmfPlayback::State::DeviceShrink() {
    if (!dc_.pen.insideFrame) return 0;
    const double width = PenDeviceWidth();
    return width > 1 ? (width - 1) / 2 : 0;
}

void EmfPlayback::State::DrawShape(const QPainterPath& device, bool fill, bool stroke, bool openEnds, bool fillOffset) {
    if (inPath_) {
        AddToPath(device, fill);
        return;
    }
    const bool pen = stroke && dc_.pen.kind != EmfPen::Null;
    const bool brush = fill && dc_.brush.kind != EmfBrush::Null;
    if (!pen && !brush) return;
    const double reach = (pen ? PenDeviceWidth() : 0) / 2 + 2;
    const QRectF bounds = device.controlPointRect();
    if (!Meets(bounds.adjusted(-reach, -reach, reach, reach), cullArea_)) return;
    if (!WithinPaintBudget(bounds, brush, pen ? PenDeviceWidth() : -1)) return;
    if (!Prepare()) return;
    if (brush) FillDevice(device, dc_.brush, fillOffset);
    if (pen) StrokeDevice(device, openEnds);
}

// Whether a figure filled or outlined (a pen width of zero or more) over
// the device area keeps within the budget of painting, which it then takes
// from; once the budget is spent, later figures are left out too.
bool EmfPlayback::State::WithinPaintBudget(const QRectF& device, bool fill, double penWidth) {
    const QRectF shown = toTarget_.mapRect(device.intersected(cullArea_));
    double cost = fill ? (shown.width() + kFillRowPixels) * (shown.height() + 1) : 0;
    if (penWidth >= 0)
        cost += 2 * (shown.width() + shown.height() + 1) * std::max(1.0, penWidth * targetScale_) * kOutlinePixelCost;
    if (!(cost <= paintLeft_)) {
        paintLeft_ = 0;
        return false;
    }
    paintLeft_ -= cost;
    return true;
}

void EmfPlayback::State::FillDevice(const QPainterPath& device, const EmfBrush& brush, bool offset) {
    QPainterPath area = CutToArea(offset ? device.translated(0.5, 0.5) : device, cutArea_, true);
    area.setFillRule(dc_.fillRule);
    QColor color = brush.color;
    if (!SetRop(color)) return;
    painter_.setTransform(toTarget_);
    switch (brush.kind) {
        case EmfBrush::Solid:
            painter_.fillPath(area, color);
            break;
        case EmfBrush::Hatched:
            if (dc_.opaque) painter_.fillPath(area, dc_.backColor);
            painter_.fillPath(area, QBrush(HatchImage(brush.hatch, color)));
            break;
        case EmfBrush::Pattern: {
            if (!brush.mono) {
                painter_.fillPath(area, QBrush(brush.pattern));
                break;
            }
            // A two-colour pattern takes the text and background colours,
            // converted once for each pair of them; fills of pairs beyond the
            // page's budget are left out.
            const QRgb text = dc_.textColor.rgb(), back = dc_.backColor.rgb();
            const EmfBitmap* coloured = Derived(
                brush.record, kColouredPattern, uint64_t{text} << 32 | back,
                [&] {
                    QImage pattern = brush.pattern.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
                    pattern.setColorCount(2);
                    pattern.setColor(0, text);
                    pattern.setColor(1, back);
                    return EmfBitmap{pattern, QRectF(pattern.rect()), pattern.size()};
                },
                nullptr);
            if (coloured) painter_.fillPath(area, QBrush(coloured->pixels));
            break;
        }
        case EmfBrush::Null:
            break;
    }
    EndRop();
}

void EmfPlayback::State::StrokeDevice(const QPainterPath& device, bool openEnds) {
    const EmfPen& pen = dc_.pen;
    QColor color = pen.color;
    if (!SetRop(color)) return;
    const double width = PenDeviceWidth();
    const bool styled = pen.style != U_PS_SOLID;
    QList<qreal> dashes;
    if (pen.style == U_PS_USERSTYLE) {
        const double unit = pen.kind == EmfPen::Geometric ? LinearScale() : 1;
        // No dash or gap shorter than a pixel of the target: each costs the
        // rasteriser a figure.
        for (double length : pen.userStyle) dashes.append(std::max(length * unit, 1 / targetScale_));
    }
    const QPainterPath cut = CutToArea(device, cutArea_, false);
    if (!styled && openEnds && StraightRun(cut, width, pen.cap, color)) {
        EndRop();
        return;
    }
    // A pen that rounds to one pixel of the target (as the graphics
    // interface rounds widths to whole pixels): a hairline, one crisp
    // pixel wide whatever the zoom. A plain pen's styles only exist this thin.
    if (width * targetScale_ < 1.5 || (styled && !pen.extended && pen.style != U_PS_USERSTYLE && width <= 1)) {
        if (pen.style != U_PS_USERSTYLE) dashes = ThinDashes(pen.style);
        if (pen.kind == EmfPen::Geometric && width > 1 && !pen.extended) dashes.clear();
        Hairline(cut, openEnds, dashes, color);
        EndRop();
        return;
    }
    QPen qpen(color, width);
    qpen.setCapStyle(pen.cap);
    qpen.setJoinStyle(pen.join == Qt::MiterJoin ? Qt::SvgMiterJoin : pen.join);
    qpen.setMiterLimit(dc_.miterLimit);
    if (pen.insideFrame) qpen.setJoinStyle(Qt::MiterJoin);
    // Dashes of a pen wider than the frame would each cover all of it.
    const bool dashed = width <= std::max(facts_.frame.width(), facts_.frame.height());
    if (dashed && pen.style == U_PS_USERSTYLE) {
        for (qreal& length : dashes) length /= width;
        if (dashes.size() >= 2) qpen.setDashPattern(dashes);
    } else if (dashed && styled && pen.extended) {
        qpen.setDashPattern(WideDashes(pen.style));
    }
    // The pixels of a line of odd width centre on its points, of an even
    // one start half its width above and left of them.
    const double centre = std::lround(width) % 2 ? 0.5 : 0;
    painter_.setTransform(toTarget_);
    const std::optional<DashPeriod> period = DashPeriodOf(qpen);
    const QPainterPath stroke = WithinDashBudget(cut, period, qpen.widthF()).translated(centre, centre);
    for (const QPainterPath& piece : DashPieces(stroke, period)) painter_.strokePath(piece, qpen);
    EndRop();
}

// The stroke up to where its dashes reach the budget: fewer the wider the
// pen, as each dash costs the rasteriser its width on the target.
QPainterPath EmfPlayback::State::WithinDashBudget(const QPainterPath& device, const std::optional<DashPeriod>& period,
                                                  double penWidth) {
    if (!period) return device;
    const double dashes =
        std::min(kMaxDashesPerStroke, kMaxDashPixelsPerStroke / std::max(1.0, penWidth * targetScale_));
    const double reach = dashes / period->dashes * period->length;
    return device.length() > reach ? LeadingLength(device, reach) : device;
}

// A single horizontal or vertical line of a solid pen, the common case of
// rules, grids and ticks, filled as the box it covers; false for anything
// else. A hairline covers the target pixels from its start up to its end.
bool EmfPlayback::State::StraightRun(const QPainterPath& device, double width, Qt::PenCapStyle cap, QColor color) {
    if (device.elementCount() != 2 || !device.elementAt(1).isLineTo()) return false;
    const QPointF a(device.elementAt(0).x, device.elementAt(0).y), b(device.elementAt(1).x, device.elementAt(1).y);
    return StraightRun(a, b, width, cap, color);
}

bool EmfPlayback::State::StraightRun(QPointF a, QPointF b, double width, Qt::PenCapStyle cap, QColor color) {
    if ((a.x() != b.x()) == (a.y() != b.y())) return false;  // a point, or slanted
    if (width * targetScale_ < 1.5) {
        const QPointF p = toTarget_.map(a), q = toTarget_.map(b);
        const double x0 = std::floor(p.x()), y0 = std::floor(p.y()), x1 = std::floor(q.x()), y1 = std::floor(q.y());
        // From the start's pixel up to the end's, which is left out.
        const double left = x1 < x0 ? x1 + 1 : x0, right = x1 < x0 ? x0 + 1 : x1;
        const double top = y1 < y0 ? y1 + 1 : y0, bottom = y1 < y0 ? y0 + 1 : y1;
        const QRectF run = a.y() == b.y() ? QRectF(QPointF(left, y0), QPointF(right, y0 + 1))
                                          : QRectF(QPointF(x0, top), QPointF(x0 + 1, bottom));
        painter_.setTransform(QTransform());
        painter_.fillRect(run, color);
        return true;
    }
    const double centre = std::lround(width) % 2 ? 0.5 : 0;
    const double half = width / 2, end = cap == Qt::FlatCap ? 0 : half;
    QRectF run = Ordered(a.x(), a.y(), b.x(), b.y()).translated(centre, centre);
    run = a.y() == b.y() ? run.adjusted(-end, -half, end, half) : run.adjusted(-half, -end, half, end);
    painter_.setTransform(toTarget_);
    painter_.fillRect(run, color);
    return true;
}

// Lines through the centres of the target's pixels, so that one pixel wide
// stays one pixel at every zoom; an open line leaves out its last pixel,
// as the graphics interface draws lines.
void EmfPlayback::State::Hairline(const QPainterPath& device, bool openEnds, const QList<qreal>& dashes, QColor color) {
    QPainterPath target = toTarget_.map(device);
    // An outline reaching far beyond the target costs the thin-line
    // drawing its whole extent (its curves are flattened in full): it is
    // cut to the area around the target first.
    const QRectF reach = toTarget_.mapRect(cullArea_);
    const QRectF extent = target.controlPointRect();
    if (extent.width() > 4 * reach.width() + 64 || extent.height() > 4 * reach.height() + 64)
        target = CutToArea(target, reach.adjusted(-4, -4, 4, 4), false);
    const int count = target.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = target.elementAt(i);
        if (e.isMoveTo() || e.isLineTo()) target.setElementPositionAt(i, std::floor(e.x) + 0.5, std::floor(e.y) + 0.5);
    }
    if (openEnds) {
        for (int start = 0; start < count;) {
            int end = start + 1;
            while (end < count && !target.elementAt(end).isMoveTo()) ++end;
            const int last = end - 1;
            const QPointF first(target.elementAt(start).x, target.elementAt(start).y);
            const QPointF final(target.elementAt(last).x, target.elementAt(last).y);
            if (last > start && first != final && target.elementAt(start + 1).isLineTo() &&
                target.elementAt(last).isLineTo()) {
                auto pull = [&target](int at, int toward) {
                    const QPointF p(target.elementAt(at).x, target.elementAt(at).y);
                    const QPointF q(target.elementAt(toward).x, target.elementAt(toward).y);
                    const QPointF d = q - p;
                    const double length = std::hypot(d.x(), d.y());
                    return length > 0 ? d * (0.5 / length) : QPointF();
                };
                const QPointF back = pull(start, start + 1);
                const QPointF endBack = pull(last, last - 1);
                target.setElementPositionAt(start, first.x() - back.x(), first.y() - back.y());
                target.setElementPositionAt(last, final.x() + endBack.x(), final.y() + endBack.y());
            }
            start = end;
        }
    }
    // The toolkit's thin-line drawing, whose cost grows with the length
    // drawn and which covers whole pixels as the recording system does.
    QPen pen(color, 1);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    painter_.setTransform(QTransform());
    if (dashes.isEmpty() && count == 2 && target.elementAt(1).isLineTo()) {
        painter_.setPen(pen);
        painter_.drawLine(QPointF(target.elementAt(0).x, target.elementAt(0).y),
                          QPointF(target.elementAt(1).x, target.elementAt(1).y));
        return;
    }
    QList<qreal> scaled;
    for (qreal length : dashes) scaled.append(std::max<qreal>(1, length * std::max(1.0, targetScale_)));
    if (!scaled.isEmpty()) pen.setDashPattern(scaled);
    painter_.strokePath(target, pen);
}

// ---- Paths ---------------------------------------------------------------

void EmfPlayback::State::BeginFigureAt(QPointF logical) {
    if (figureOpen_) return;
    figureStart_ = Device(logical);
    path_.moveTo(figureStart_);
    figureOpen_ = true;
}

void EmfPlayback::State::AddToPath(const QPainterPath& device, bool closedFigure) {
    path_.addPath(device);
    if (closedFigure) figureOpen_ = false;
}

// ---- Geometry records ----------------------------------------------------

std::vector<QPointF> EmfPlayback::State::Points(const EmfRecordView& r, size_t countAt, size_t pointsAt, bool small) {
    const auto count = r.Get<uint32_t>(countAt);
    const size_t each = small ? sizeof(U_POINT16) : sizeof(U_POINTL);
    std::vector<QPointF> points;
    if (!count || !r.Holds(pointsAt, uint64_t{*count} * each)) return points;
    points.reserve(*count);
    for (uint32_t i = 0; i < *count; ++i) {
        if (small) {
            const auto p = r.At<U_POINT16>(pointsAt + i * each);
            points.emplace_back(p.x, p.y);
        } else {
            const auto p = r.At<U_POINTL>(pointsAt + i * each);
            points.emplace_back(p.x, p.y);
        }
    }
    return points;
}

// Lines or Bezier curves through logical points; "fromPosition" ones start
// at the current position and move it to their end.
// A line to a point with a solid pen that rounds to one pixel or is
// straight, the bulk of a chart's records, drawn without building a path;
// false when it needs the general way (styles, raster operations, cutting).
bool EmfPlayback::State::PlainSegment(QPointF a, QPointF b) {
    const EmfPen& pen = dc_.pen;
    if (pen.kind == EmfPen::Null) return true;
    if (pen.style != U_PS_SOLID || dc_.rop2 != U_R2_COPYPEN) return false;
    const QRectF span = Ordered(a.x(), a.y(), b.x(), b.y());
    if (!Within(span, cutArea_)) return false;
    const double width = PenDeviceWidth();
    const double reach = width / 2 + 2;
    if (!Meets(span.adjusted(-reach, -reach, reach, reach), cullArea_)) return true;
    if (!Prepare()) return true;
    if (StraightRun(a, b, width, pen.cap, pen.color)) return true;
    if (width * targetScale_ >= 1.5) {
        // A few pixels wide: the band the pen covers, its ends reaching half
        // the width past the points as round ends do (a difference no
        // one sees at this width, which spares the toolkit's stroker).
        if (width * targetScale_ > 6) return false;
        const QPointF d = b - a;
        const double length = std::hypot(d.x(), d.y());
        if (length == 0) return true;
        const double centre = std::lround(width) % 2 ? 0.5 : 0;
        const QPointF along = d * (width / 2 / length), across(-along.y(), along.x());
        const double end = pen.cap == Qt::FlatCap ? 0 : 1;
        const QPointF from = a - along * end + QPointF(centre, centre), to = b + along * end + QPointF(centre, centre);
        const QPointF band[4] = {from + across, to + across, to - across, from - across};
        painter_.setTransform(toTarget_);
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(pen.color);
        painter_.drawConvexPolygon(band, 4);
        return true;
    }
    QPointF p = toTarget_.map(a), q = toTarget_.map(b);
    p = QPointF(std::floor(p.x()) + 0.5, std::floor(p.y()) + 0.5);
    q = QPointF(std::floor(q.x()) + 0.5, std::floor(q.y()) + 0.5);
    const QPointF d = q - p;
    const double length = std::hypot(d.x(), d.y());
    if (length == 0) return true;
    // From the start's pixel up to the end's, which is left out.
    const QPointF back = d * (0.5 / length);
    QPen line(pen.color, 1);
    line.setCapStyle(Qt::FlatCap);
    painter_.setTransform(QTransform());
    painter_.setPen(line);
    painter_.drawLine(p - back, q - back);
    return true;
}

void EmfPlayback::State::Lines(const std::vector<QPointF>& points, bool fromPosition, bool bezier) {
    if (points.empty()) return;
    if (!inPath_ && fromPosition && !bezier && points.size() == 1) {
        const QTransform t = ToDevice();
        const QPointF a = t.map(dc_.position), b = t.map(points[0]);
        dc_.position = points[0];
        if (PlainSegment(a, b)) return;
        QPainterPath line;
        line.moveTo(a);
        line.lineTo(b);
        DrawShape(line, false, true, true, false);
        return;
    }
    QPainterPath line;
    const QTransform t = ToDevice();
    size_t next = 0;
    if (fromPosition) {
        line.moveTo(t.map(dc_.position));
    } else {
        line.moveTo(t.map(points[0]));
        next = 1;
    }
    if (bezier) {
        for (; next + 2 < points.size(); next += 3)
            line.cubicTo(t.map(points[next]), t.map(points[next + 1]), t.map(points[next + 2]));
    } else {
        for (; next < points.size(); ++next) line.lineTo(t.map(points[next]));
    }
    if (inPath_ && fromPosition) BeginFigure();  // at the position the lines start from
    if (fromPosition) dc_.position = points.back();
    if (inPath_) {
        if (fromPosition) {
            for (int i = 1; i < line.elementCount(); ++i) {
                const QPainterPath::Element e = line.elementAt(i);
                if (e.isLineTo()) {
                    path_.lineTo(e.x, e.y);
                } else if (e.isCurveTo() && i + 2 < line.elementCount()) {
                    const QPainterPath::Element c2 = line.elementAt(i + 1), c3 = line.elementAt(i + 2);
                    path_.cubicTo(QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(c3.x, c3.y));
                    i += 2;
                }
            }
        } else {
            path_.addPath(line);
            figureOpen_ = true;
            dc_.position = points.back();
        }
        return;
    }
    DrawShape(line, false, true, true, false);
}

void EmfPlayback::State::Polygon(const std::vector<std::vector<QPointF>>& figures) {
    QPainterPath shape;
    const QTransform t = ToDevice();
    for (const std::vector<QPointF>& figure : figures) {
        if (figure.size() < 2) continue;
        QPolygonF polygon;
        polygon.reserve(static_cast<qsizetype>(figure.size()));
        for (const QPointF& p : figure) polygon.append(t.map(p));
        shape.addPolygon(polygon);
        shape.closeSubpath();
    }
    DrawShape(shape, true, true, false, false);
}

void EmfPlayback::State::PolyPoly(const EmfRecordView& r, bool small, bool closed) {
    const auto polys = r.Get<uint32_t>(offsetof(U_EMRPOLYPOLYLINE, nPolys));
    const auto total = r.Get<uint32_t>(offsetof(U_EMRPOLYPOLYLINE, cptl));
    if (!polys || !total) return;
    const size_t countsAt = offsetof(U_EMRPOLYPOLYLINE, aPolyCounts);
    const size_t each = small ? sizeof(U_POINT16) : sizeof(U_POINTL);
    const uint64_t pointsAt = countsAt + uint64_t{*polys} * 4;
    if (!r.Holds(countsAt, uint64_t{*polys} * 4) || !r.Holds(pointsAt, uint64_t{*total} * each)) return;
    std::vector<std::vector<QPointF>> figures;
    uint64_t used = 0;
    for (uint32_t i = 0; i < *polys; ++i) {
        const uint32_t count = r.At<uint32_t>(countsAt + i * 4);
        if (used + count > *total) return;
        std::vector<QPointF> figure;
        figure.reserve(count);
        for (uint32_t k = 0; k < count; ++k) {
            const uint64_t at = pointsAt + (used + k) * each;
            if (small) {
                const auto p = r.At<U_POINT16>(at);
                figure.emplace_back(p.x, p.y);
            } else {
                const auto p = r.At<U_POINTL>(at);
                figure.emplace_back(p.x, p.y);
            }
        }
        used += count;
        figures.push_back(std::move(figure));
    }
    if (closed) {
        Polygon(figures);
        return;
    }
    for (const std::vector<QPointF>& figure : figures) Lines(figure, false, false);
}

// A box in device pixels, and whether it stays a box there; its right and
// bottom edges lie outside the figure.
QRectF EmfPlayback::State::DeviceBox(const U_RECTL& box, bool& aligned) {
    const QTransform t = ToDevice();
    aligned = AxisAligned(t);
    const QPointF a = t.map(QPointF(box.left, box.top)), b = t.map(QPointF(box.right, box.bottom));
    QRectF device = Ordered(a.x(), a.y(), b.x(), b.y());
    device.adjust(0, 0, -1, -1);
    return device;
}

QPainterPath EmfPlayback::State::BoxPath(const U_RECTL& box, uint32_t type, const U_SIZEL& corner) {
    bool aligned = true;
    QRectF device = DeviceBox(box, aligned);
    QPainterPath path;
    if (!aligned) {
        // Turned by the world transform: the figure in logical units, turned.
        const QRectF logical = Ordered(box.left, box.top, box.right, box.bottom);
        if (type == U_EMR_RECTANGLE)
            path.addRect(logical);
        else if (type == U_EMR_ELLIPSE)
            path.addEllipse(logical);
        else
            path.addRoundedRect(logical, corner.cx / 2.0, corner.cy / 2.0);
        return Device(path);
    }
    const double in = DeviceShrink();
    device.adjust(in, in, -in, -in);
    if (device.width() < 0 || device.height() < 0) return path;
    if (type == U_EMR_RECTANGLE) {
        path.addRect(device);
    } else if (type == U_EMR_ELLIPSE) {
        path.addEllipse(device);
    } else {
        const QTransform t = ToDevice();
        path.addRoundedRect(device, std::abs(corner.cx * t.m11()) / 2, std::abs(corner.cy * t.m22()) / 2);
    }
    return path;
}

void EmfPlayback::State::Box(const EmfRecordView& r) {
    const auto box = r.Get<U_RECTL>(offsetof(U_EMRRECTANGLE, rclBox));
    if (!box) return;
    U_SIZEL corner{0, 0};
    if (r.Type() == U_EMR_ROUNDRECT) {
        const auto c = r.Get<U_SIZEL>(offsetof(U_EMRROUNDRECT, szlCorner));
        if (!c) return;
        corner = *c;
    }
    const QPainterPath path = BoxPath(*box, r.Type(), corner);
    if (path.isEmpty()) return;
    const bool rectangle = r.Type() == U_EMR_RECTANGLE;
    if (inPath_) {
        AddToPath(path, true);
        return;
    }
    // A rectangle without a pen fills the same box; with one, the outline
    // runs through the box's edge pixels.
    DrawShape(path, true, true, false, !rectangle);
}

void EmfPlayback::State::ArcRecord(const EmfRecordView& r) {
    const auto arc = r.Get<U_EMRARC>(0);
    if (!arc) return;
    const uint32_t type = r.Type();
    const QPointF startPosition = dc_.position;
    // The sweep runs in the device's space, where the direction is seen.
    bool aligned = true;
    const bool inDevice = AxisAligned(ToDevice());
    QRectF box = inDevice ? DeviceBox(arc->rclBox, aligned)
                          : Ordered(arc->rclBox.left, arc->rclBox.top, arc->rclBox.right, arc->rclBox.bottom);
    QPointF start(arc->ptlStart.x, arc->ptlStart.y), end(arc->ptlEnd.x, arc->ptlEnd.y);
    if (inDevice) start = Device(start), end = Device(end);
    if (box.width() <= 0 || box.height() <= 0) return;
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    auto angleOf = [&](QPointF p) { return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / M_PI; };
    const double a0 = angleOf(start);
    double sweep = angleOf(end) - a0;
    if (dc_.clockwise) {
        if (sweep >= 0) sweep -= 360;
    } else if (sweep <= 0) {
        sweep += 360;
    }
    QPainterPath path;
    QPointF arcStart(c.x() + rx * std::cos(a0 * M_PI / 180), c.y() - ry * std::sin(a0 * M_PI / 180));
    if (type == U_EMR_PIE) {
        path.moveTo(c);
        path.lineTo(arcStart);
    } else if (type == U_EMR_ARCTO) {
        path.moveTo(inDevice ? Device(dc_.position) : dc_.position);
        path.lineTo(arcStart);
    } else {
        path.moveTo(arcStart);
    }
    path.arcTo(box, a0, sweep);
    if (type == U_EMR_CHORD || type == U_EMR_PIE) path.closeSubpath();
    if (type == U_EMR_ARCTO) {
        const QPointF last = path.currentPosition();
        dc_.position = inDevice ? ToDevice().inverted().map(last) : last;
    }
    if (!inDevice) path = Device(path);
    const bool closed = type == U_EMR_CHORD || type == U_EMR_PIE;
    if (inPath_) {
        if (type == U_EMR_ARCTO || type == U_EMR_ARC) {
            if (type == U_EMR_ARCTO) {
                BeginFigureAt(startPosition);
                for (int i = 1; i < path.elementCount(); ++i) {
                    const QPainterPath::Element e = path.elementAt(i);
                    if (e.isCurveTo() && i + 2 < path.elementCount()) {
                        path_.cubicTo(QPointF(e.x, e.y), QPointF(path.elementAt(i + 1).x, path.elementAt(i + 1).y),
                                      QPointF(path.elementAt(i + 2).x, path.elementAt(i + 2).y));
                        i += 2;
                    } else {
                        path_.lineTo(e.x, e.y);
                    }
                }
            } else {
                path_.addPath(path);
                figureOpen_ = true;
            }
            return;
        }
        AddToPath(path, true);
        return;
    }
    DrawShape(path, closed, true, !closed, true);
}

void EmfPlayback::State::AngleArc(const EmfRecordView& r) {
    const auto arc = r.Get<U_EMRANGLEARC>(0);
    if (!arc || !Finite(arc->eStartAngle) || !Finite(arc->eSweepAngle)) return;
    const QPointF c(arc->ptlCenter.x, arc->ptlCenter.y);
    const double radius = arc->nRadius;
    const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    const double a0 = arc->eStartAngle;
    const double sweep = std::clamp<double>(arc->eSweepAngle, -3600, 3600);
    const QPointF startPosition = dc_.position;
    QPainterPath path;
    path.moveTo(dc_.position);
    path.lineTo(c.x() + radius * std::cos(a0 * M_PI / 180), c.y() - radius * std::sin(a0 * M_PI / 180));
    path.arcTo(box, a0, sweep);
    dc_.position = path.currentPosition();
    const QPainterPath device = Device(path);
    if (inPath_) {
        BeginFigureAt(startPosition);
        path_.connectPath(device);
        return;
    }
    DrawShape(device, false, true, true, false);
}

void EmfPlayback::State::PolyDraw(const EmfRecordView& r, bool small) {
    const size_t pointsAt = small ? offsetof(U_EMRPOLYDRAW16, apts) : offsetof(U_EMRPOLYDRAW, aptl);
    const std::vector<QPointF> points =
        Points(r, small ? offsetof(U_EMRPOLYDRAW16, cpts) : offsetof(U_EMRPOLYDRAW, cptl), pointsAt, small);
    const size_t typesAt = pointsAt + points.size() * (small ? sizeof(U_POINT16) : sizeof(U_POINTL));
    if (points.empty() || !r.Holds(typesAt, points.size())) return;
    const QTransform t = ToDevice();
    QPainterPath path;
    path.moveTo(t.map(dc_.position));
    QPointF figureStart = dc_.position;
    for (size_t i = 0; i < points.size(); ++i) {
        const uint8_t type = r.Data()[typesAt + i];
        const uint8_t kind = type & ~U_PT_CLOSEFIGURE;
        if (kind == U_PT_MOVETO) {
            path.moveTo(t.map(points[i]));
            figureStart = points[i];
        } else if (kind == U_PT_BEZIERTO && i + 2 < points.size()) {
            path.cubicTo(t.map(points[i]), t.map(points[i + 1]), t.map(points[i + 2]));
            i += 2;
        } else {
            path.lineTo(t.map(points[i]));
        }
        dc_.position = points[i];
        if (r.Data()[typesAt + i] & U_PT_CLOSEFIGURE) {
            path.closeSubpath();
            dc_.position = figureStart;
        }
    }
    if (inPath_) {
        path_.addPath(path);
        figureOpen_ = true;
        return;
    }
    DrawShape(path, false, true, true, false);
}

// ---- Clipping ------------------------------------------------------------

QPainterPath EmfPlayback::State::Everything() const {
    QPainterPath all;
    all.addRect(cutArea_);
    return all;
}

void EmfPlayback::State::Combine(Clip& clip, const QPainterPath& region, uint32_t mode) {
    const QPainterPath current = clip.active ? clip.Area() : Everything();
    switch (mode) {
        case U_RGN_AND:
            clip.Set(current.intersected(region));
            break;
        case U_RGN_OR:
            clip.Set(clip.active ? current.united(region) : current);
            break;
        case U_RGN_XOR:
            clip.Set(current.united(region).subtracted(current.intersected(region)));
            break;
        case U_RGN_DIFF:
            clip.Set(current.subtracted(region));
            break;
        case U_RGN_COPY:
            clip.Set(region);
            break;
        default:
            return;
    }
    clipDirty_ = true;
}

// Areas of whole pixels combine as sets of rectangles; with an outline, as
// outlines. Two sets within the budget of rectangles can make many more
// where they cross: a combination past twice the budget leaves the clip as
// it was.
void EmfPlayback::State::Combine(Clip& clip, const QRegion& region, uint32_t mode) {
    const std::optional<QRegion> current = clip.active ? clip.Pixels() : QRegion(WholePixels(cutArea_));
    if (!current) {
        QPainterPath outline;
        outline.addRegion(region);
        Combine(clip, outline, mode);
        return;
    }
    QRegion combined;
    switch (mode) {
        case U_RGN_AND:
            combined = current->intersected(region);
            break;
        case U_RGN_OR:
            combined = clip.active ? current->united(region) : *current;
            break;
        case U_RGN_XOR:
            combined = current->xored(region);
            break;
        case U_RGN_DIFF:
            combined = current->subtracted(region);
            break;
        case U_RGN_COPY:
            combined = region;
            break;
        default:
            return;
    }
    if (combined.rectCount() > 2 * kMaxRegionRects) return;
    clip.SetPixels(combined);
    clipDirty_ = true;
}

void EmfPlayback::State::ClipRect(const U_RECTL& box, bool exclude) {
    const QTransform t = ToDevice();
    QPainterPath region;
    std::optional<QRectF> rect;
    if (AxisAligned(t)) {
        const QPointF a = t.map(QPointF(box.left, box.top)), b = t.map(QPointF(box.right, box.bottom));
        // Clipping works on whole device pixels.
        rect = Ordered(std::round(a.x()), std::round(a.y()), std::round(b.x()), std::round(b.y()));
    } else {
        QPainterPath logical;
        logical.addRect(Ordered(box.left, box.top, box.right, box.bottom));
        region = t.map(logical);
    }
    Clip& clip = dc_.clip;
    if (!exclude && rect && (!clip.active || clip.rect)) {
        clip.SetRect(clip.active ? clip.rect->intersected(*rect) : *rect);
        clipDirty_ = true;
        return;
    }
    if (rect) {
        Combine(clip, QRegion(WholePixels(rect->intersected(cutArea_))), exclude ? U_RGN_DIFF : U_RGN_AND);
        return;
    }
    Combine(clip, region, exclude ? U_RGN_DIFF : U_RGN_AND);
}

// A region's rectangles, each in the record's own units, as a set of them:
// from the first, as many as keep within the budget of rectangles.
// Coordinates are kept where adding them up cannot overflow.
std::optional<QRegion> EmfPlayback::State::Region(const EmfRecordView& r, size_t at, uint32_t bytes) {
    const auto header = r.Get<U_RGNDATAHEADER>(at);
    if (!header || bytes < sizeof(U_RGNDATAHEADER)) return std::nullopt;
    const uint64_t rectsAt = at + sizeof(U_RGNDATAHEADER);
    const uint64_t count = std::min<uint64_t>(header->nCount, (bytes - sizeof(U_RGNDATAHEADER)) / sizeof(U_RECTL));
    if (!r.Holds(rectsAt, count * sizeof(U_RECTL))) return std::nullopt;
    std::vector<QRect> rects;
    rects.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        const auto box = r.At<U_RECTL>(rectsAt + i * sizeof(U_RECTL));
        const int32_t l = std::clamp(std::min(box.left, box.right), -kPixelReach, kPixelReach);
        const int32_t rr = std::clamp(std::max(box.left, box.right), -kPixelReach, kPixelReach);
        const int32_t t = std::clamp(std::min(box.top, box.bottom), -kPixelReach, kPixelReach);
        const int32_t b = std::clamp(std::max(box.top, box.bottom), -kPixelReach, kPixelReach);
        if (rr > l && b > t) rects.emplace_back(l, t, rr - l, b - t);
    }
    return RegionOf(rects, kMaxRegionRects);
}

// A region's fill, frame, paint or inversion, its rectangles in logical
// units.
void EmfPlayback::State::FillRegion(const EmfRecordView& r) {
    const uint32_t t = r.Type();
    const auto bytes = r.Get<uint32_t>(offsetof(U_EMRFILLRGN, cbRgnData));
    if (!bytes) return;
    const size_t at = t == U_EMR_FILLRGN    ? offsetof(U_EMRFILLRGN, RgnData)
                      : t == U_EMR_FRAMERGN ? offsetof(U_EMRFRAMERGN, RgnData)
                                            : offsetof(U_EMRINVERTRGN, RgnData);
    std::optional<QRegion> region = Region(r, at, *bytes);
    if (!region || inPath_) return;
    EmfBrush brush = dc_.brush;
    if (t == U_EMR_FILLRGN || t == U_EMR_FRAMERGN) {
        const auto index = r.Get<uint32_t>(offsetof(U_EMRFILLRGN, ihBrush));
        std::optional<EmfObject> object;
        if (index && (*index & U_STOCK_OBJECT))
            object = StockObject(*index);
        else if (index && *index < objects_.size())
            object = objects_[*index];
        const auto* chosen = object ? std::get_if<EmfBrush>(&*object) : nullptr;
        if (!chosen) return;
        brush = *chosen;
    }
    if (t == U_EMR_FRAMERGN) {
        // The frame is what the region loses when each side moves in by
        // the stroke's width and height.
        const auto stroke = r.Get<U_SIZEL>(offsetof(U_EMRFRAMERGN, szlStroke));
        const int w = stroke ? static_cast<int>(std::min<int64_t>(std::abs(int64_t{stroke->cx}), kPixelReach)) : 1;
        const int h = stroke ? static_cast<int>(std::min<int64_t>(std::abs(int64_t{stroke->cy}), kPixelReach)) : 1;
        const QRegion inner = region->translated(-w, 0)
                                  .intersected(region->translated(w, 0))
                                  .intersected(region->translated(0, -h))
                                  .intersected(region->translated(0, h));
        region = region->subtracted(inner);
    }
    QPainterPath logical;
    logical.addRegion(*region);
    const QPainterPath device = Device(logical);
    const QRectF bounds = device.controlPointRect();
    if (!Meets(bounds, cullArea_) || !WithinPaintBudget(bounds, true, -1) || !Prepare()) return;
    if (t == U_EMR_INVERTRGN) {
        if (!raster_) return;
        painter_.setTransform(toTarget_);
        painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter_.fillPath(CutToArea(device, cutArea_, true), Qt::black);
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    FillDevice(device, brush, false);
}

// ---- Objects -------------------------------------------------------------

void EmfPlayback::State::Store(uint32_t index, EmfObject object) {
    if (index == 0 || index >= kMaxObjects) return;
    if (index >= objects_.size()) objects_.resize(index + 1);
    objects_[index] = std::move(object);
}

void EmfPlayback::State::Select(uint32_t index) {
    std::optional<EmfObject> object;
    if (index & U_STOCK_OBJECT)
        object = StockObject(index);
    else if (index < objects_.size())
        object = objects_[index];
    if (!object) return;
    if (const auto* pen = std::get_if<EmfPen>(&*object))
        dc_.pen = *pen;
    else if (const auto* brush = std::get_if<EmfBrush>(&*object))
        dc_.brush = *brush;
    else if (const auto* font = std::get_if<EmfFont>(&*object))
        dc_.font = *font;
}

void EmfPlayback::State::SelectPalette(uint32_t index) {
    if (index & U_STOCK_OBJECT) {
        if (index == U_DEFAULT_PALETTE) dc_.palette.reset();
        return;
    }
    if (EmfPaletteRef palette = StoredPalette(index)) dc_.palette = std::move(palette);
}

EmfPaletteRef EmfPlayback::State::StoredPalette(uint32_t index) const {
    if (index >= objects_.size()) return nullptr;
    const auto* palette = std::get_if<EmfPaletteRef>(&objects_[index]);
    return palette ? *palette : nullptr;
}

// ---- Text ----------------------------------------------------------------

namespace {

// The font to draw with at a size in pixels of the target, and the sign
// set its characters stand for.
struct TextFont {
    QFont font;
    EmfSymbolSet symbols = EmfSymbolSet::None;
    double scale = 1;  // beyond the largest size drawn, the rest as a transform
};

struct PreparedFont {
    TextFont text;
    QFontMetricsF metrics;
    QRawFont raw;
    std::optional<bool> fallsBack;  // decided at its first missing sign
};

// Signs a font lacks come from the toolkit's other fonts, which it loads
// one by one for each script and size until one has the sign: for a sign no
// font has, every one. Few fonts and scripts of a page need them; signs
// beyond these are left out.
constexpr int kMaxFallingBackFonts = 2;
constexpr size_t kMaxFallbackScripts = 2;

TextFont MakeFont(const EmfFont& recorded, double emPixels, double cellPixels, double widthRatio) {
    const EmfFace face = StandInFace(recorded.face, recorded.pitchAndFamily);
    TextFont made;
    made.symbols = face.symbols;
    if (made.symbols == EmfSymbolSet::None && recorded.charSet == kSymbolCharSet &&
        recorded.face.trimmed().compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0)
        made.symbols = EmfSymbolSet::Symbol;
    QFont font(face.family);
    font.setKerning(false);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(recorded.weight, 1, 1000)));
    font.setItalic(recorded.italic);
    double pixels = emPixels;
    if (pixels <= 0) {
        // A cell height: the em that makes ascent plus descent fill it.
        font.setPixelSize(100);
        const QFontMetricsF metrics(font);
        const double cell = metrics.ascent() + metrics.descent();
        pixels = cell > 0 ? cellPixels * 100 / cell : cellPixels;
    }
    if (pixels > kMaxFontPixels) {
        made.scale = pixels / kMaxFontPixels;
        pixels = kMaxFontPixels;
    }
    const int rounded = std::max(1, static_cast<int>(std::lround(pixels)));
    made.scale *= pixels / rounded;
    font.setPixelSize(rounded);
    if (widthRatio > 0 && std::abs(widthRatio - 1) > 0.01)
        font.setStretch(std::clamp(static_cast<int>(std::lround(widthRatio * 100)), 1, 4000));
    made.font = font;
    return made;
}

}  // namespace

// The font for the current font object at a size in target pixels, made
// once per playing: a page draws many runs in few fonts.
PreparedFont& EmfPlayback::State::FontFor(double em, double cell, double widthScale, double aspect) {
    const EmfFont& f = dc_.font;
    const FontKey key{f.face, f.pitchAndFamily, f.charSet, f.weight, f.italic, em, cell, f.width * widthScale, aspect};
    auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second;
    TextFont text = MakeFont(f, em, cell, 1);
    // A recorded average width, or a mapping wider than tall, widens the letters.
    double widthRatio = aspect;
    if (f.width != 0) {
        const QFontMetricsF natural(text.font);
        const double average = natural.averageCharWidth() * text.scale;
        if (average > 0) widthRatio = std::abs(static_cast<double>(f.width)) * widthScale / average;
    }
    if (std::abs(widthRatio - 1) > 0.01)
        text.font.setStretch(std::clamp(static_cast<int>(std::lround(widthRatio * 100)), 1, 4000));
    const QFontMetricsF metrics(text.font);
    const QRawFont raw = QRawFont::fromFont(text.font);
    return fonts_.emplace(key, PreparedFont{text, metrics, raw, std::nullopt}).first->second;
}

bool EmfPlayback::State::MayFallBack(PreparedFont& prepared, char32_t sign) {
    if (!prepared.fallsBack) prepared.fallsBack = fallingBack_++ < kMaxFallingBackFonts;
    if (!*prepared.fallsBack) return false;
    const QChar::Script script = QChar::script(sign);
    if (fallbackScripts_.size() >= kMaxFallbackScripts && !fallbackScripts_.count(script)) return false;
    fallbackScripts_.insert(script);
    return true;
}

// Text records keep their string and advances at offsets from the record's
// start; the text block (U_EMRTEXT) lies at textAt.
void EmfPlayback::State::Text(const EmfRecordView& r, size_t textAt, bool wide, QPointF) {
    const auto text = r.Get<U_EMRTEXT>(textAt);
    if (!text) return;
    const bool hasRect = !(text->fOptions & U_ETO_NO_RECT);
    const size_t rectAt = textAt + sizeof(U_EMRTEXT);
    const size_t dxFieldAt = rectAt + (hasRect ? sizeof(U_RECTL) : 0);
    std::optional<QRectF> box;
    if (hasRect) {
        const auto rect = r.Get<U_RECTL>(rectAt);
        if (!rect) return;
        if (rect->right > rect->left && rect->bottom > rect->top)
            box = QRectF(QPointF(rect->left, rect->top), QPointF(rect->right, rect->bottom));
    }
    const uint64_t chars = text->nChars;
    const uint64_t unit = wide ? 2 : 1;
    if (!r.Holds(text->offString, chars * unit)) return;
    QString string;
    if (wide) {
        string.resize(static_cast<qsizetype>(chars));
        for (uint64_t i = 0; i < chars; ++i)
            string[static_cast<qsizetype>(i)] = QChar(r.At<uint16_t>(text->offString + i * 2));
    } else {
        string = Narrow(r.Data() + text->offString, chars);
    }
    std::vector<double> advances, rises;
    const auto offDx = r.Get<uint32_t>(dxFieldAt);
    const bool pairs = text->fOptions & U_ETO_PDY;
    const uint64_t perChar = pairs ? 2 : 1;
    if (offDx && *offDx != 0 && r.Holds(*offDx, chars * 4 * perChar)) {
        advances.resize(chars);
        for (uint64_t i = 0; i < chars; ++i) advances[i] = r.At<int32_t>(*offDx + i * 4 * perChar);
        if (pairs) {
            rises.resize(chars);
            for (uint64_t i = 0; i < chars; ++i) rises[i] = r.At<int32_t>(*offDx + i * 8 + 4);
        }
    }
    if (text->fOptions & U_ETO_GLYPH_INDEX) {
        // Glyph numbers of a font this system does not have: only the
        // opaque box can be drawn as it was.
        string.clear();
    }
    DrawText(QPointF(text->ptlReference.x, text->ptlReference.y), string, advances, text->fOptions, box, rises);
}

void EmfPlayback::State::SmallText(const EmfRecordView& r) {
    const auto record = r.Get<U_EMRSMALLTEXTOUT>(0);
    if (!record) return;
    const bool hasRect = !(record->fuOptions & U_ETO_NO_RECT);
    std::optional<QRectF> box;
    size_t textAt = sizeof(U_EMRSMALLTEXTOUT);
    if (hasRect) {
        const auto rect = r.Get<U_RECTL>(textAt);
        if (!rect) return;
        box = QRectF(QPointF(rect->left, rect->top), QPointF(rect->right, rect->bottom));
        textAt += sizeof(U_RECTL);
    }
    const bool narrow = record->fuOptions & U_ETO_SMALL_CHARS;
    const uint64_t chars = record->cChars;
    if (!r.Holds(textAt, chars * (narrow ? 1 : 2))) return;
    QString string;
    if (narrow) {
        string = Narrow(r.Data() + textAt, chars);
    } else {
        for (uint64_t i = 0; i < chars; ++i) string.append(QChar(r.At<uint16_t>(textAt + i * 2)));
    }
    if (record->fuOptions & U_ETO_GLYPH_INDEX) string.clear();
    DrawText(QPointF(record->Dest.x, record->Dest.y), string, {}, record->fuOptions, box);
}

static QString SignText(char32_t sign) { return QString::fromUcs4(&sign, 1); }

// The font's glyph for each sign, 0 where it has none: looked up for the
// whole run at once where every sign is one code unit, as nearly always.
static std::vector<quint32> GlyphIndexes(const QRawFont& raw, const std::vector<char32_t>& signs) {
    std::vector<quint32> indexes(signs.size(), 0);
    if (!raw.isValid() || signs.empty()) return indexes;
    if (std::all_of(signs.begin(), signs.end(), [](char32_t sign) { return sign <= 0xFFFF; })) {
        QString run(static_cast<qsizetype>(signs.size()), Qt::Uninitialized);
        for (size_t i = 0; i < signs.size(); ++i)
            run[static_cast<qsizetype>(i)] = QChar(static_cast<char16_t>(signs[i]));
        int found = static_cast<int>(signs.size());
        if (raw.glyphIndexesForChars(run.constData(), found, indexes.data(), &found) &&
            found == static_cast<int>(signs.size()))
            return indexes;
        std::fill(indexes.begin(), indexes.end(), 0);
    }
    for (size_t i = 0; i < signs.size(); ++i) {
        const QList<quint32> one = raw.glyphIndexesForString(SignText(signs[i]));
        if (one.size() == 1) indexes[i] = one[0];
    }
    return indexes;
}

// Letters squashed below a pixel in any direction of the device show
// nothing: along an axis, or turned and flattened across one. The toolkit's
// glyph cache cannot render them under such a transform and then copies
// from a bitmap it never made.
static bool LettersShow(const QTransform& toDevice, double ascent) {
    const double a = toDevice.m11(), b = toDevice.m12(), c = toDevice.m21(), d = toDevice.m22();
    const double squares = a * a + b * b + c * c + d * d;
    const double determinant = a * d - b * c;
    // The transform's smallest stretch: its determinant over its largest.
    const double largest =
        std::sqrt((squares + std::sqrt(std::max(0.0, squares * squares - 4 * determinant * determinant))) / 2);
    const double thinnest = largest > 0 ? std::abs(determinant) / largest * ascent : 0;
    return thinnest >= 1 && Finite(thinnest) && Finite(largest * ascent);
}

// Letters widened (by their font's width and the mapping together) to
// many times their height show as bars; the toolkit's glyph cache, which
// judges a letter by its height, then renders glyphs wider than it can and
// copies from a bitmap it never made. Such letters are left out.
static bool ShapelyLetters(const QTransform& frame, double width, double height) {
    const QPointF origin = frame.map(QPointF(0, 0));
    const QPointF along = frame.map(QPointF(width, 0)) - origin, up = frame.map(QPointF(0, height)) - origin;
    return std::hypot(along.x(), along.y()) <= 16 * std::hypot(up.x(), up.y());
}

// The text in a frame of its own: x along the baseline, y down, in pixels
// of the target at the font's size; the reference point at the origin.
void EmfPlayback::State::DrawText(QPointF reference, const QString& recorded, const std::vector<double>& advances,
                                  uint32_t options, const std::optional<QRectF>& box,
                                  const std::vector<double>& rises) {
    if (inPath_ || !Prepare()) return;
    const QTransform t = ToDevice();
    // The opaque box lies in logical units like any rectangle.
    if ((options & U_ETO_OPAQUE) && box) {
        QPainterPath area;
        area.addRect(*box);
        QPainterPath device = Device(area);
        if (Meets(device.boundingRect(), cullArea_)) {
            painter_.setTransform(toTarget_);
            painter_.fillPath(CutToArea(device, cutArea_, true), dc_.backColor);
        }
    }
    if (recorded.isEmpty()) return;
    const bool updatePosition = dc_.textAlign & U_TA_UPDATECP;
    if (updatePosition) reference = dc_.position;
    const QPointF origin = t.map(reference);
    const QPointF ux = t.map(QPointF(1, 0)) - t.map(QPointF(0, 0));
    const QPointF uy = t.map(QPointF(0, 1)) - t.map(QPointF(0, 0));
    const double sx = std::hypot(ux.x(), ux.y()), sy = std::hypot(uy.x(), uy.y());
    if (sx == 0 || sy == 0) return;
    // The baseline runs along the logical x axis turned by the escapement
    // (tenths of a degree, counter-clockwise as in a space whose y axis
    // points down, then mapped: an upward y axis turns it the other way, as
    // on the system that recorded it); letters stand upright on it.
    const double a = dc_.font.escapement / 10.0 * M_PI / 180;
    const QPointF along = t.map(QPointF(std::cos(a), -std::sin(a))) - t.map(QPointF(0, 0));
    const double alongLength = std::hypot(along.x(), along.y());
    if (alongLength == 0 || !Finite(alongLength)) return;
    const QPointF e1 = along / alongLength;
    const QPointF e2(-e1.y(), e1.x());
    const double px = targetScale_;  // target pixels per device pixel
    const double em = dc_.font.height < 0 ? -static_cast<double>(dc_.font.height) * sy * px : 0;
    const double cell = dc_.font.height > 0 ? dc_.font.height * sy * px : (dc_.font.height == 0 ? 12 * sy * px : 0);
    PreparedFont& prepared = FontFor(em, cell, sx * px, sx / sy);
    const TextFont& text = prepared.text;
    const QFontMetricsF& metrics = prepared.metrics;
    const double scale = text.scale;
    // Characters, each one code point after the symbol faces' signs.
    std::vector<char32_t> signs;
    signs.reserve(static_cast<size_t>(recorded.size()));
    for (QChar c : recorded) signs.push_back(SymbolSign(text.symbols, c.unicode()));
    const std::vector<quint32> indexes = GlyphIndexes(prepared.raw, signs);
    auto fromOtherFont = [&](size_t i) {
        return indexes[i] == 0 && !QChar::isSpace(signs[i]) && MayFallBack(prepared, signs[i]);
    };
    // Advances not recorded are the font's own for its glyphs, read without
    // shaping, which would look for a font for each script it meets.
    const QList<QPointF> ownAdvances =
        advances.size() < signs.size() && prepared.raw.isValid()
            ? prepared.raw.advancesForGlyphIndexes(QList<quint32>(indexes.begin(), indexes.end()))
            : QList<QPointF>();
    std::vector<double> positions(signs.size() + 1, 0);
    for (size_t i = 0; i < signs.size(); ++i) {
        double advance = 0;
        if (i < advances.size())
            advance = advances[i] * sx * px;
        else if (indexes[i] != 0 && static_cast<qsizetype>(i) < ownAdvances.size())
            advance = ownAdvances[static_cast<qsizetype>(i)].x() * scale;
        else if (fromOtherFont(i))
            advance = metrics.horizontalAdvance(SignText(signs[i])) * scale;
        else
            advance = metrics.averageCharWidth() * scale;
        positions[i + 1] = positions[i] + advance;
    }
    // Advances recorded in pairs move each letter on along and across the
    // baseline: the pair, turned by the escapement, mapped to the device and
    // read in the text's frame.
    std::vector<double> lifts(signs.size() + 1, 0);
    for (size_t i = 0; i < signs.size() && i < rises.size() && i < advances.size(); ++i) {
        const QPointF turned(std::cos(a) * advances[i] - std::sin(a) * rises[i],
                             -std::sin(a) * advances[i] - std::cos(a) * rises[i]);
        const QPointF step = t.map(turned) - t.map(QPointF(0, 0));
        positions[i + 1] = positions[i] + QPointF::dotProduct(step, e1) * px;
        lifts[i + 1] = lifts[i] + QPointF::dotProduct(step, e2) * px;
    }
    const double width = positions.back();
    double x0 = 0;
    switch (dc_.textAlign & U_TA_CENTER) {
        case U_TA_RIGHT:
            x0 = -width;
            break;
        case U_TA_CENTER:
            x0 = -width / 2;
            break;
        default:
            break;
    }
    const double ascent = metrics.ascent() * scale, descent = metrics.descent() * scale;
    double baseline = ascent;
    switch (dc_.textAlign & U_TA_BASELINE) {
        case U_TA_BASELINE:
            baseline = 0;
            break;
        case U_TA_BOTTOM:
            baseline = -descent;
            break;
        default:
            break;
    }
    if (updatePosition) {
        const double logicalWidth = width / (sx * px);
        if ((dc_.textAlign & U_TA_CENTER) == U_TA_LEFT)
            dc_.position.rx() += logicalWidth;
        else if ((dc_.textAlign & U_TA_CENTER) == U_TA_RIGHT)
            dc_.position.rx() -= logicalWidth;
    }
    const double k = 1 / px;
    const QTransform frame =
        QTransform(e1.x() * k, e1.y() * k, e2.x() * k, e2.y() * k, origin.x(), origin.y()) * toTarget_;
    const QRectF cellBox(x0, baseline - ascent, width, ascent + descent);
    const auto [lowest, highest] = std::minmax_element(lifts.begin(), lifts.end());
    const QRectF onTarget = frame.mapRect(cellBox.adjusted(0, *lowest, 0, *highest));
    if (!Finite(onTarget.width()) || !Meets(onTarget, toTarget_.mapRect(cullArea_))) return;
    painter_.setTransform(frame);
    if ((options & U_ETO_CLIPPED) && box) {
        QPainterPath clip;
        clip.addRect(*box);
        painter_.save();
        painter_.setTransform(toTarget_);
        painter_.setClipPath(Device(clip), Qt::IntersectClip);
        painter_.setTransform(frame);
    }
    const QRectF visible = toTarget_.mapRect(cullArea_);
    // A long turned cell or line costs the rasteriser its whole extent, so
    // it is cut to the visible area first.
    auto fillOnFrame = [&](const QRectF& area, const QColor& color) {
        if (!frame.isRotating()) {
            painter_.fillRect(area, color);
            return;
        }
        painter_.save();
        painter_.setTransform(QTransform());
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(color);
        painter_.drawPolygon(frame.map(QPolygonF(area)).intersected(QPolygonF(visible)));
        painter_.restore();
    };
    if (dc_.opaque && !(options & U_ETO_OPAQUE)) fillOnFrame(cellBox, dc_.backColor);
    // Letters larger than several times the target, in height or (under a
    // mapping far wider than tall) in width, show only the inside of a
    // stroke, and rendering them costs their whole extent: they are left
    // out, as are letters wholly outside.
    const double largest = std::max(visible.width(), visible.height());
    const QRectF letterSquare = frame.mapRect(QRectF(0, 0, ascent + descent, ascent + descent));
    const double letterSize = std::max(letterSquare.width(), letterSquare.height());
    if (LettersShow(frame, metrics.ascent()) && letterSize < 4 * largest + 64 &&
        ShapelyLetters(frame, metrics.averageCharWidth() * scale, ascent + descent)) {
        painter_.setPen(dc_.textColor);
        painter_.setFont(text.font);
        if (scale != 1) painter_.setTransform(QTransform::fromScale(scale, scale) * frame);
        const double inv = 1 / scale;
        const QRawFont& raw = prepared.raw;
        QList<quint32> glyphs;
        QList<QPointF> glyphPositions;
        glyphs.reserve(static_cast<qsizetype>(signs.size()));
        glyphPositions.reserve(static_cast<qsizetype>(signs.size()));
        const bool allInside = Within(onTarget, visible);
        const double letterCost = std::max(letterSize * letterSize, kLeastLetterArea);
        for (size_t i = 0; i < signs.size(); ++i) {
            const QRectF letter(x0 + positions[i], baseline + lifts[i] - ascent,
                                std::max(positions[i + 1] - positions[i], ascent), ascent + descent);
            if (!allInside && !Meets(frame.mapRect(letter), visible)) continue;
            if (letterAreaLeft_ < letterCost) break;
            letterAreaLeft_ -= letterCost;
            const QPointF at((x0 + positions[i]) * inv, (baseline + lifts[i]) * inv);
            if (indexes[i] != 0) {
                glyphs.append(indexes[i]);
                glyphPositions.append(at);
            } else if (fromOtherFont(i)) {
                // A sign the font lacks: the toolkit finds a font that has it.
                painter_.drawText(at, SignText(signs[i]));
            }
        }
        if (!glyphs.isEmpty()) {
            QGlyphRun run;
            run.setRawFont(raw);
            run.setGlyphIndexes(glyphs);
            run.setPositions(glyphPositions);
            painter_.drawGlyphRun(QPointF(0, 0), run);
        }
        painter_.setTransform(frame);
        const double thickness = std::max(1.0, metrics.lineWidth() * scale);
        if (dc_.font.underline)
            fillOnFrame(QRectF(x0, baseline + metrics.underlinePos() * scale, width, thickness), dc_.textColor);
        if (dc_.font.strikeOut)
            fillOnFrame(QRectF(x0, baseline - metrics.strikeOutPos() * scale, width, thickness), dc_.textColor);
    }
    if ((options & U_ETO_CLIPPED) && box) painter_.restore();
}

// ---- Bitmaps -------------------------------------------------------------

std::optional<QSize> EmfPlayback::State::BitmapSize(const EmfRecordView& r, size_t offset, const EmfDibPlace& place,
                                                    uint8_t use) {
    if (const EmfBitmaps::Kept* kept = bitmaps_.Find(offset, use); kept && kept->bitmap.whole.isValid())
        return kept->bitmap.whole;
    return DibSize(r, place);
}

// The part source (in the bitmap's own pixels, top row first) of a
// record's bitmap, decoded no finer than it shows on the target (shown: its
// size there) and as the page's budget allows; kept for the picture, and
// decoded again only when a later drawing shows it finer than it was kept.
// None where nothing of it can be drawn.
const EmfBitmap* EmfPlayback::State::Bitmap(const EmfRecordView& r, size_t offset, const EmfDibPlace& place,
                                            uint8_t use, const QRectF& source, QSizeF shown,
                                            const std::function<void(QImage&)>& finish) {
    if (place.headerBytes == 0 || source.isEmpty()) return nullptr;
    const EmfBitmaps::Kept* kept = bitmaps_.Find(offset, use);
    if (!kept && bitmaps_.Room() == 0) return nullptr;  // the page's budget is spent: left out
    const std::optional<QSize> size = BitmapSize(r, offset, place, use);
    // What of the source lies within the bitmap is what shows at that size.
    const QRectF part = size ? source.normalized().intersected(QRectF(QPointF(0, 0), QSizeF(*size))) : QRectF();
    auto scale = [](double shownLength, double partLength) {
        return Finite(shownLength) ? std::min(1.0, std::abs(shownLength) / partLength) : 1.0;
    };
    // Parts of ordinary size are decoded whole, so that they draw the same
    // at every zoom; larger ones no finer than they show.
    const bool whole = part.isEmpty() || part.width() * part.height() <= kWholeBitmapPixels;
    const double scaleX = whole ? 1 : scale(shown.width(), part.width());
    const double scaleY = whole ? 1 : scale(shown.height(), part.height());
    if (kept) {
        const EmfBitmap& bitmap = kept->bitmap;
        if (bitmap.pixels.isNull()) return nullptr;
        const bool coarser = (bitmap.ScaleX() < 1 && scaleX > bitmap.ScaleX() * 1.01) ||
                             (bitmap.ScaleY() < 1 && scaleY > bitmap.ScaleY() * 1.01);
        // Decoded again finer only while the budget leaves room to.
        if (!coarser || kept->cutByBudget || bitmaps_.Room() == 0) return &bitmap;
        bitmaps_.Forget(offset, use);
    }
    if (!size || part.isEmpty()) {
        bitmaps_.Keep(offset, use, 0, EmfBitmap{QImage(), QRectF(), size.value_or(QSize())});
        return nullptr;
    }
    const int64_t room = std::min(bitmaps_.Room(), kMaxDibPixels);
    if (room <= 0) return nullptr;
    const EmfDibRequest request{part.toAlignedRect(), scaleX, scaleY, room};
    std::optional<EmfBitmap> decoded = DecodeDib(r, place, Palette(), request, use == kAlphaBitmap);
    if (!decoded) {
        bitmaps_.Keep(offset, use, 0, EmfBitmap{QImage(), QRectF(), *size});  // nothing to draw, now or later
        return nullptr;
    }
    if (finish) finish(decoded->pixels);
    const bool cut = decoded->pixels.width() < std::ceil(decoded->covers.width() * scaleX) ||
                     decoded->pixels.height() < std::ceil(decoded->covers.height() * scaleY);
    kept = bitmaps_.Keep(offset, use, 0, std::move(*decoded), cut);
    return kept ? &kept->bitmap : nullptr;
}

// Work done on a record's bitmaps, made once and kept with them. Once the
// page's budget is spent it is made for this drawing alone (in unkept),
// which costs no more than the bitmaps kept for the record; without unkept
// (work that a page may ask for again and again) it is left out.
const EmfBitmap* EmfPlayback::State::Derived(size_t offset, uint8_t use, uint64_t variant,
                                             const std::function<EmfBitmap()>& make, EmfBitmap* unkept) {
    if (const EmfBitmaps::Kept* kept = bitmaps_.Find(offset, use, variant)) return &kept->bitmap;
    if (!unkept && bitmaps_.Room() == 0) return nullptr;
    EmfBitmap made = make();
    if (const EmfBitmaps::Kept* kept = bitmaps_.Keep(offset, use, variant, made)) return &kept->bitmap;
    if (!unkept) return nullptr;
    *unkept = std::move(made);
    return unkept;
}

// The size of a logical rectangle on the target, in its pixels.
QSizeF EmfPlayback::State::Shown(const QRectF& logical) {
    return toTarget_.mapRect(ToDevice().mapRect(logical.normalized())).size();
}

// A pattern's pixels are the device's: one of them shows for each pixel of
// the reference device, so of a pattern larger than the frame only the part
// up to the frame's far edges can show, and that is all that is decoded
// (where the frame starts at the origin or beyond, as it does on pages).
EmfBrush EmfPlayback::State::PatternBrush(const EmfRecordView& r, size_t offset) {
    const EmfDibPlace place = *PatternPlaceOf(r);
    const EmfBitmaps::Kept* kept = bitmaps_.Find(offset, kPatternBitmap);
    if (!kept) {
        std::optional<EmfBitmap> tile;
        const std::optional<QSize> size = DibSize(r, place);
        const QRectF& f = facts_.frame;
        if (size && bitmaps_.Room() > 0) {
            QRect clip(QPoint(0, 0), *size);
            if (f.left() >= 0 && f.top() >= 0)
                clip = clip.intersected(QRect(0, 0, static_cast<int>(std::min<double>(std::ceil(f.right()), INT32_MAX)),
                                              static_cast<int>(std::min<double>(std::ceil(f.bottom()), INT32_MAX))));
            tile = DecodeDib(r, place, Palette(), EmfDibRequest{clip, 1, 1, std::min(bitmaps_.Room(), kMaxDibPixels)});
            // A pattern repeats at its own size: only whole, unscaled tiles
            // will do, their clear parts filled in.
            if (tile && QSizeF(tile->pixels.size()) != tile->covers.size()) tile.reset();
            if (tile && tile->covers != QRectF(clip)) {
                QImage whole(clip.size(), QImage::Format_ARGB32);
                whole.fill(Qt::transparent);
                QPainter(&whole).drawImage(tile->covers.topLeft(), tile->pixels);
                tile = EmfBitmap{whole, QRectF(clip), tile->whole};
            }
        }
        kept = bitmaps_.Keep(offset, kPatternBitmap, 0, tile ? std::move(*tile) : EmfBitmap{});
    }
    return PatternBrushOf(r, offset, kept && !kept->bitmap.pixels.isNull() ? &kept->bitmap.pixels : nullptr);
}

void EmfPlayback::State::FillArea(const QPainterPath& device, QColor color) {
    if (!Meets(device.controlPointRect(), cullArea_) || !Prepare()) return;
    painter_.setTransform(toTarget_);
    painter_.fillPath(CutToArea(device, cutArea_, true), color);
}

// The part of the bitmap in source, stretched over the logical rectangle
// (mirrored where its device size is negative), through the raster
// operation with the current brush as its pattern.
void EmfPlayback::State::DrawImage(QRectF logical, const EmfBitmap& bitmap, QRectF source, uint32_t rop, double opacity,
                                   size_t offset) {
    if (inPath_ || !Prepare()) return;
    // What of the source lies within the bitmap is stretched over the whole
    // rectangle; within that, the part that is decoded takes its share.
    source = source.normalized().intersected(QRectF(QPointF(0, 0), QSizeF(bitmap.whole)));
    const QRectF part = source.intersected(bitmap.covers);
    if (part.isEmpty() || bitmap.pixels.isNull()) return;
    const double ux = logical.width() / source.width(), uy = logical.height() / source.height();
    logical = QRectF(logical.left() + (part.left() - source.left()) * ux,
                     logical.top() + (part.top() - source.top()) * uy, part.width() * ux, part.height() * uy);
    const QTransform t = ToDevice();
    const QPointF p0 = t.map(logical.topLeft()), p1 = t.map(logical.bottomRight());
    const bool aligned = AxisAligned(t);
    const QRectF device = aligned ? Ordered(p0.x(), p0.y(), p1.x(), p1.y()) : t.mapRect(logical.normalized());
    if (!Meets(device, cullArea_) || device.isEmpty()) return;
    QRectF from = bitmap.Decoded(part);
    const bool mirrorX = aligned ? p1.x() < p0.x() : logical.width() < 0;
    const bool mirrorY = aligned ? p1.y() < p0.y() : logical.height() < 0;
    const QImage* image = &bitmap.pixels;
    EmfBitmap unkept;
    if (mirrorX || mirrorY || rop != kSourceCopyRop) {
        const QColor pattern = dc_.brush.color;
        const uint64_t variant =
            uint64_t{pattern.rgb()} << 32 | (rop & 0xFFFFFF) | (mirrorX ? 1u << 24 : 0) | (mirrorY ? 1u << 25 : 0);
        image = &Derived(
                     offset, kPrepared, variant,
                     [&] {
                         QImage prepared = bitmap.pixels;
                         if (mirrorX || mirrorY) prepared = prepared.mirrored(mirrorX, mirrorY);
                         if (rop != kSourceCopyRop) prepared = RasterOpImage(prepared, pattern, rop);
                         return EmfBitmap{prepared, bitmap.covers, bitmap.whole};
                     },
                     &unkept)
                     ->pixels;
        if (mirrorX) from.moveLeft(image->width() - from.right());
        if (mirrorY) from.moveTop(image->height() - from.bottom());
    }
    QRectF to = aligned ? device : logical.normalized();
    if (aligned && !Within(device, cutArea_)) {
        // Only the part that can show, in the source's own pixels.
        const QRectF visible = device.intersected(cutArea_);
        const double fx = from.width() / device.width(), fy = from.height() / device.height();
        from = QRectF(from.left() + (visible.left() - device.left()) * fx,
                      from.top() + (visible.top() - device.top()) * fy, visible.width() * fx, visible.height() * fy);
        to = visible;
    }
    painter_.setTransform(aligned ? toTarget_ : t * toTarget_);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, dc_.stretchMode == U_STRETCH_HALFTONE);
    painter_.setOpacity(opacity);
    painter_.drawImage(to, *image, from);
    painter_.setOpacity(1);
}

// A bitmap's part mapped onto a parallelogram (upper left, upper right and
// lower left corners); where a mask is given, its clear pixels keep what
// lies below. The record's fields are taken as they come, so all
// arithmetic on them is done in doubles.
void EmfPlayback::State::Parallelogram(const EmfRecordView& r, size_t offset) {
    const auto b = r.Get<U_EMRPLGBLT>(0);
    if (!b || inPath_ || b->cSrc.x <= 0 || b->cSrc.y <= 0) return;
    const EmfDibPlace place{b->offBmiSrc, b->cbBmiSrc, b->offBitsSrc, b->cbBitsSrc, b->iUsageSrc};
    // What of the source lies within the bitmap is stretched over the
    // parallelogram.
    const std::optional<QSize> size = BitmapSize(r, offset, place, kSourceBitmap);
    if (!size) return;
    const QRectF source =
        QRectF(b->Src.x, b->Src.y, b->cSrc.x, b->cSrc.y).intersected(QRectF(QPointF(0, 0), QSizeF(*size)));
    if (source.isEmpty()) return;
    const QPointF ul(b->aptlDst[0].x, b->aptlDst[0].y), ur(b->aptlDst[1].x, b->aptlDst[1].y),
        ll(b->aptlDst[2].x, b->aptlDst[2].y);
    // The bitmap's own pixels, from the source's corner, onto the corners.
    const QPointF across = (ur - ul) / source.width(), down = (ll - ul) / source.height();
    const QTransform onto(across.x(), across.y(), down.x(), down.y(), ul.x(), ul.y());
    const QTransform toTarget = onto * ToDevice() * toTarget_;
    if (!Usable(toTarget)) return;
    const QLineF side(toTarget.map(QPointF(0, 0)), toTarget.map(QPointF(source.width(), 0)));
    const QLineF edge(toTarget.map(QPointF(0, 0)), toTarget.map(QPointF(0, source.height())));
    const EmfBitmap* image = Bitmap(r, offset, place, kSourceBitmap, source, QSizeF(side.length(), edge.length()));
    if (!image) return;
    const QRectF part = source.intersected(image->covers);
    if (part.isEmpty()) return;
    const QRectF shape = part.translated(-source.topLeft());
    if (!Prepare() || !Meets(toTarget.mapRect(shape), toTarget_.mapRect(cullArea_))) return;
    const EmfDibPlace maskPlace{b->offBmiMask, b->cbBmiMask, b->offBitsMask, b->cbBitsMask, b->iUsageMask};
    const QRectF maskSource(QPointF(b->Mask.x, b->Mask.y), source.size());
    const EmfBitmap* mask = maskPlace.headerBytes ? Bitmap(r, offset, maskPlace, kMaskBitmap, maskSource,
                                                           QSizeF(side.length(), edge.length()))
                                                  : nullptr;
    EmfBitmap unkept;
    if (mask) {
        const QPointF shift = maskSource.topLeft() - source.topLeft();
        image = Derived(
            offset, kMasked, 0,
            [&] {
                QImage piece = image->pixels;
                for (int y = 0; y < piece.height(); ++y) {
                    auto* line = reinterpret_cast<QRgb*>(piece.scanLine(y));
                    for (int x = 0; x < piece.width(); ++x) {
                        const QPointF at = CentreOf(*image, x, y) + shift;
                        if (MaskDarkAt(*mask, at)) line[x] = qRgba(0, 0, 0, 0);
                    }
                }
                return EmfBitmap{piece, image->covers, image->whole};
            },
            &unkept);
    }
    const QRectF from = image->Decoded(part);
    painter_.setTransform(toTarget);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, dc_.stretchMode == U_STRETCH_HALFTONE);
    painter_.drawImage(shape, image->pixels, from);
}

// Where the mask is set the foreground operation applies, elsewhere the
// background one; the mask lies from its own origin as the source does from
// its. The result is kept for each brush colour the record is drawn with.
void EmfPlayback::State::MaskBlit(const EmfRecordView& r, size_t offset) {
    const auto b = r.Get<U_EMRMASKBLT>(0);
    if (!b) return;
    const QRectF dest(b->Dest.x, b->Dest.y, b->cDest.x, b->cDest.y);
    const QRectF source = QRectF(b->Src.x, b->Src.y, b->cDest.x, b->cDest.y).normalized();
    const EmfDibPlace place{b->offBmiSrc, b->cbBmiSrc, b->offBitsSrc, b->cbBitsSrc, b->iUsageSrc};
    const QSizeF shown = Shown(dest);
    const EmfBitmap* image = Bitmap(r, offset, place, kSourceBitmap, source, shown);
    if (!image) return;
    const EmfDibPlace maskPlace{b->offBmiMask, b->cbBmiMask, b->offBitsMask, b->cbBitsMask, b->iUsageMask};
    const QPointF shift = QPointF(b->Mask.x, b->Mask.y) - QPointF(b->Src.x, b->Src.y);
    const EmfBitmap* mask =
        maskPlace.headerBytes ? Bitmap(r, offset, maskPlace, kMaskBitmap, source.translated(shift), shown) : nullptr;
    const uint32_t fore = b->dwRop & 0xFFFFFF, back = (b->dwRop >> 8) & 0xFF0000;
    const QColor pattern = dc_.brush.color;
    EmfBitmap unkept;
    const EmfBitmap* combined = Derived(
        offset, kMasked, uint64_t{pattern.rgb()} << 32 | b->dwRop,
        [&] {
            const QImage front = RasterOpImage(image->pixels, pattern, fore);
            QImage result = RasterOpImage(image->pixels, pattern, back);
            for (int y = 0; y < result.height(); ++y) {
                const auto* from = reinterpret_cast<const QRgb*>(front.constScanLine(y));
                auto* to = reinterpret_cast<QRgb*>(result.scanLine(y));
                for (int x = 0; x < result.width(); ++x) {
                    const QPointF at = CentreOf(*image, x, y) + shift;
                    if (!mask || !MaskDarkAt(*mask, at)) to[x] = from[x];
                }
            }
            return EmfBitmap{result, image->covers, image->whole};
        },
        &unkept);
    DrawImage(dest, *combined, source, kSourceCopyRop, 1, offset);
}

void EmfPlayback::State::Blit(const EmfRecordView& r, size_t offset) {
    const uint32_t type = r.Type();
    QRectF dest, source;
    uint32_t rop = kSourceCopyRop;
    double opacity = 1;
    EmfDibPlace place;
    uint8_t use = kSourceBitmap;
    std::optional<uint32_t> transparent;
    bool sourceFromBottom = false;
    switch (type) {
        case U_EMR_BITBLT: {
            const auto b = r.Get<U_EMRBITBLT>(0);
            if (!b) return;
            dest = QRectF(b->Dest.x, b->Dest.y, b->cDest.x, b->cDest.y);
            source = QRectF(b->Src.x, b->Src.y, b->cDest.x, b->cDest.y);
            rop = b->dwRop;
            place = {b->offBmiSrc, b->cbBmiSrc, b->offBitsSrc, b->cbBitsSrc, b->iUsageSrc};
            break;
        }
        case U_EMR_STRETCHBLT: {
            const auto b = r.Get<U_EMRSTRETCHBLT>(0);
            if (!b) return;
            dest = QRectF(b->Dest.x, b->Dest.y, b->cDest.x, b->cDest.y);
            source = QRectF(b->Src.x, b->Src.y, b->cSrc.x, b->cSrc.y);
            rop = b->dwRop;
            place = {b->offBmiSrc, b->cbBmiSrc, b->offBitsSrc, b->cbBitsSrc, b->iUsageSrc};
            break;
        }
        case U_EMR_STRETCHDIBITS: {
            const auto b = r.Get<U_EMRSTRETCHDIBITS>(0);
            if (!b) return;
            dest = QRectF(b->Dest.x, b->Dest.y, b->cDest.x, b->cDest.y);
            source = QRectF(b->Src.x, b->Src.y, b->cSrc.x, b->cSrc.y);
            rop = b->dwRop;
            place = {b->offBmiSrc, b->cbBmiSrc, b->offBitsSrc, b->cbBitsSrc, b->iUsageSrc};
            sourceFromBottom = true;
            break;
        }
        case U_EMR_SETDIBITSTODEVICE: {
            const auto b = r.Get<U_EMRSETDIBITSTODEVICE>(0);
            if (!b) return;
            dest = QRectF(b->Dest.x, b->Dest.y, b->cSrc.x, b->cSrc.y);
            source = QRectF(b->Src.x, b->Src.y, b->cSrc.x, b->cSrc.y);
            place = {b->offBmiSrc, b->cbBmiSrc, b->offBitsSrc, b->cbBitsSrc, b->iUsageSrc};
            sourceFromBottom = true;
            break;
        }
        case U_EMR_ALPHABLEND: {
            const auto b = r.Get<U_EMRALPHABLEND>(0);
            if (!b) return;
            dest = QRectF(b->Dest.x, b->Dest.y, b->cDest.x, b->cDest.y);
            source = QRectF(b->Src.x, b->Src.y, b->cSrc.x, b->cSrc.y);
            opacity = b->Blend.Global / 255.0;
            if (b->Blend.Op == U_AC_SRC_ALPHA) use = kAlphaBitmap;
            place = {b->offBmiSrc, b->cbBmiSrc, b->offBitsSrc, b->cbBitsSrc, b->iUsageSrc};
            break;
        }
        case U_EMR_TRANSPARENTBLT: {
            const auto b = r.Get<U_EMRTRANSPARENTBLT>(0);
            if (!b) return;
            dest = QRectF(b->Dest.x, b->Dest.y, b->cDest.x, b->cDest.y);
            source = QRectF(b->Src.x, b->Src.y, b->cSrc.x, b->cSrc.y);
            transparent = b->TColor;
            use = kKeyedBitmap;
            place = {b->offBmiSrc, b->cbBmiSrc, b->offBitsSrc, b->cbBitsSrc, b->iUsageSrc};
            break;
        }
        case U_EMR_MASKBLT:
            MaskBlit(r, offset);
            return;
        default:
            return;
    }
    if (!RasterOpUsesSource(rop) || place.headerBytes == 0) {
        QPainterPath area;
        area.addRect(dest.normalized());
        const QPainterPath device = Device(area);
        const uint8_t code = static_cast<uint8_t>(rop >> 16);
        if (raster_ && (code == 0x55 || code == 0x5A)) {
            // Inverting the destination, alone or with the pattern.
            if (!Prepare()) return;
            painter_.setTransform(toTarget_);
            painter_.setCompositionMode(code == 0x55 ? QPainter::RasterOp_NotDestination
                                                     : QPainter::RasterOp_SourceXorDestination);
            painter_.fillPath(CutToArea(device, cutArea_, true), dc_.brush.color);
            painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
            return;
        }
        if (const std::optional<QColor> color = PatternOpColor(dc_.brush.color, rop)) FillArea(device, *color);
        return;
    }
    source = source.normalized();
    if (!bitmaps_.Find(offset, use) && bitmaps_.Room() == 0) return;  // the page's budget is spent: left out
    if (sourceFromBottom) {
        const auto header = r.Get<U_BITMAPINFOHEADER>(place.offHeader);
        const std::optional<QSize> size = BitmapSize(r, offset, place, use);
        if (!size) return;
        if (header && header->biHeight > 0) source.moveTop(size->height() - source.top() - source.height());
    }
    std::function<void(QImage&)> finish;
    if (use == kAlphaBitmap)
        finish = [](QImage& image) {
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const int a = qAlpha(line[x]);
                    line[x] =
                        qRgba(std::min(qRed(line[x]), a), std::min(qGreen(line[x]), a), std::min(qBlue(line[x]), a), a);
                }
            }
            image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        };
    if (transparent)
        finish = [key = *transparent](QImage& image) {
            const QRgb colour = qRgb(key & 0xFF, (key >> 8) & 0xFF, (key >> 16) & 0xFF);
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    if ((line[x] & 0xFFFFFF) == (colour & 0xFFFFFF)) line[x] = 0;
            }
        };
    const EmfBitmap* image = Bitmap(r, offset, place, use, source, Shown(dest), finish);
    if (!image) return;
    DrawImage(dest, *image, source, use == kSourceBitmap ? rop : kSourceCopyRop, opacity, offset);
}

void EmfPlayback::State::Gradient(const EmfRecordView& r) {
    const auto g = r.Get<U_EMRGRADIENTFILL>(0);
    if (!g) return;
    const size_t verticesAt = sizeof(U_EMRGRADIENTFILL);
    const uint64_t vertexCount = g->nTriVert;
    if (!r.Holds(verticesAt, vertexCount * sizeof(U_TRIVERTEX))) return;
    auto vertex = [&](uint32_t i) { return r.At<U_TRIVERTEX>(verticesAt + uint64_t{i} * sizeof(U_TRIVERTEX)); };
    auto color = [](const U_TRIVERTEX& v) { return QColor(v.Red >> 8, v.Green >> 8, v.Blue >> 8); };
    const uint64_t objectsAt = verticesAt + vertexCount * sizeof(U_TRIVERTEX);
    const bool triangles = g->ulMode == U_GRADIENT_FILL_TRIANGLE;
    const uint64_t each = triangles ? 12 : 8;
    if (!r.Holds(objectsAt, uint64_t{g->nGradObj} * each) || inPath_ || !Prepare()) return;
    const QTransform t = ToDevice();
    painter_.setTransform(toTarget_);
    for (uint32_t i = 0; i < g->nGradObj; ++i) {
        const uint64_t at = objectsAt + i * each;
        const uint32_t a = r.At<uint32_t>(at), b = r.At<uint32_t>(at + 4), c = triangles ? r.At<uint32_t>(at + 8) : 0;
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
        const U_TRIVERTEX va = vertex(a), vb = vertex(b);
        QPainterPath shape;
        if (triangles) {
            const U_TRIVERTEX vc = vertex(c);
            QPolygonF polygon({t.map(QPointF(va.x, va.y)), t.map(QPointF(vb.x, vb.y)), t.map(QPointF(vc.x, vc.y))});
            shape.addPolygon(polygon);
            shape.closeSubpath();
            // Three colours blend across a triangle; their mean stands in.
            const QColor ca = color(va), cb = color(vb), cc = color(vc);
            const QColor mean((ca.red() + cb.red() + cc.red()) / 3, (ca.green() + cb.green() + cc.green()) / 3,
                              (ca.blue() + cb.blue() + cc.blue()) / 3);
            if (Meets(shape.controlPointRect(), cullArea_)) painter_.fillPath(CutToArea(shape, cutArea_, true), mean);
            continue;
        }
        const QPointF p0 = t.map(QPointF(va.x, va.y)), p1 = t.map(QPointF(vb.x, vb.y));
        const QRectF box = Ordered(p0.x(), p0.y(), p1.x(), p1.y());
        if (!Meets(box, cullArea_)) continue;
        const bool across = g->ulMode == U_GRADIENT_FILL_RECT_H;
        QLinearGradient gradient(p0, across ? QPointF(p1.x(), p0.y()) : QPointF(p0.x(), p1.y()));
        gradient.setColorAt(0, color(va));
        gradient.setColorAt(1, color(vb));
        painter_.fillRect(box.intersected(cutArea_), gradient);
    }
}

// ---- Records -------------------------------------------------------------

void EmfPlayback::State::Play(const EmfRecordView& r, size_t offset) {
    auto u32 = [&r](size_t at) { return r.Get<uint32_t>(at); };
    auto pointAt = [&r](size_t at) -> std::optional<QPointF> {
        const auto p = r.Get<U_POINTL>(at);
        return p ? std::optional<QPointF>(QPointF(p->x, p->y)) : std::nullopt;
    };
    switch (r.Type()) {
        // State
        case U_EMR_SAVEDC:
            if (saved_.size() < kMaxSavedStates) saved_.push_back(dc_);
            return;
        case U_EMR_RESTOREDC: {
            const auto relative = r.Get<int32_t>(offsetof(U_EMRRESTOREDC, iRelative));
            if (!relative || *relative == 0) return;
            const int64_t n = static_cast<int64_t>(saved_.size());
            const int64_t index = *relative < 0 ? n + *relative : int64_t{*relative} - 1;
            if (index < 0 || index >= n) return;
            dc_ = saved_[static_cast<size_t>(index)];
            saved_.resize(static_cast<size_t>(index));
            MappingChanged();
            clipDirty_ = true;
            return;
        }
        case U_EMR_SETMAPMODE:
            if (const auto mode = u32(8); mode && *mode >= U_MM_TEXT && *mode <= U_MM_ANISOTROPIC) {
                dc_.mapMode = *mode;
                MappingChanged();
            }
            return;
        case U_EMR_SETWINDOWEXTEX:
        case U_EMR_SETVIEWPORTEXTEX: {
            const auto ext = r.Get<U_SIZEL>(8);
            if (!ext || ext->cx == 0 || ext->cy == 0) return;
            (r.Type() == U_EMR_SETWINDOWEXTEX ? dc_.windowExt : dc_.viewportExt) = QSizeF(ext->cx, ext->cy);
            MappingChanged();
            return;
        }
        case U_EMR_SETWINDOWORGEX:
        case U_EMR_SETVIEWPORTORGEX:
            if (const auto p = pointAt(8)) {
                (r.Type() == U_EMR_SETWINDOWORGEX ? dc_.windowOrg : dc_.viewportOrg) = *p;
                MappingChanged();
            }
            return;
        case U_EMR_SCALEVIEWPORTEXTEX:
        case U_EMR_SCALEWINDOWEXTEX: {
            const auto s = r.Get<U_EMRSCALEVIEWPORTEXTEX>(0);
            if (!s || s->xDenom == 0 || s->yDenom == 0 || s->xNum == 0 || s->yNum == 0) return;
            QSizeF& ext = r.Type() == U_EMR_SCALEWINDOWEXTEX ? dc_.windowExt : dc_.viewportExt;
            ext = QSizeF(ext.width() * s->xNum / s->xDenom, ext.height() * s->yNum / s->yDenom);
            MappingChanged();
            return;
        }
        case U_EMR_SETWORLDTRANSFORM:
            if (const auto x = r.Get<U_XFORM>(8); x && Usable(TransformOf(*x))) {
                dc_.world = TransformOf(*x);
                MappingChanged();
            }
            return;
        case U_EMR_MODIFYWORLDTRANSFORM: {
            const auto m = r.Get<U_EMRMODIFYWORLDTRANSFORM>(0);
            if (!m) return;
            const QTransform x = TransformOf(m->xform);
            QTransform world = dc_.world;
            switch (m->iMode) {
                case U_MWT_IDENTITY:
                    world = QTransform();
                    break;
                case U_MWT_LEFTMULTIPLY:
                    world = x * world;
                    break;
                case U_MWT_RIGHTMULTIPLY:
                    world = world * x;
                    break;
                case 4:
                    world = x;
                    break;  // set
                default:
                    return;
            }
            if (!Usable(world)) return;
            dc_.world = world;
            MappingChanged();
            return;
        }
        case U_EMR_SETBKMODE:
            if (const auto mode = u32(8)) dc_.opaque = *mode == U_OPAQUE;
            return;
        case U_EMR_SETBKCOLOR:
        case U_EMR_SETTEXTCOLOR:
            if (const auto c = r.Get<U_COLORREF>(8))
                (r.Type() == U_EMR_SETBKCOLOR ? dc_.backColor : dc_.textColor) = Palette().ColorOf(*c);
            return;
        case U_EMR_SETTEXTALIGN:
            if (const auto align = u32(8)) dc_.textAlign = *align;
            return;
        case U_EMR_SETPOLYFILLMODE:
            if (const auto mode = u32(8)) dc_.fillRule = *mode == U_WINDING ? Qt::WindingFill : Qt::OddEvenFill;
            return;
        case U_EMR_SETROP2:
            if (const auto mode = u32(8); mode && *mode >= U_R2_BLACK && *mode <= U_R2_WHITE) dc_.rop2 = *mode;
            return;
        case U_EMR_SETSTRETCHBLTMODE:
            if (const auto mode = u32(8)) dc_.stretchMode = *mode;
            return;
        case U_EMR_SETMITERLIMIT:
            if (const auto limit = u32(8)) dc_.miterLimit = std::clamp<double>(*limit, 1, 100);
            return;
        case U_EMR_SETARCDIRECTION:
            if (const auto direction = u32(8)) dc_.clockwise = *direction == U_AD_CLOCKWISE;
            return;
        case U_EMR_MOVETOEX:
            if (const auto p = pointAt(8)) {
                dc_.position = *p;
                if (inPath_) figureOpen_ = false;
            }
            return;

        // Objects
        case U_EMR_CREATEPEN:
            if (auto pen = PenOf(r, Palette())) Store(r.At<uint32_t>(8), std::move(*pen));
            return;
        case U_EMR_EXTCREATEPEN:
            if (auto pen = ExtendedPenOf(r, Palette())) Store(r.At<uint32_t>(8), std::move(*pen));
            return;
        case U_EMR_CREATEBRUSHINDIRECT:
            if (auto brush = BrushOf(r, Palette())) Store(r.At<uint32_t>(8), std::move(*brush));
            return;
        case U_EMR_CREATEDIBPATTERNBRUSHPT:
        case U_EMR_CREATEMONOBRUSH:
            if (PatternPlaceOf(r)) Store(r.At<uint32_t>(8), PatternBrush(r, offset));
            return;
        case U_EMR_EXTCREATEFONTINDIRECTW:
            if (auto font = FontOf(r)) Store(r.At<uint32_t>(8), std::move(*font));
            return;
        case U_EMR_CREATEPALETTE:
            if (auto palette = EmfPalette::Of(r))
                Store(r.At<uint32_t>(8), std::make_shared<EmfPalette>(std::move(*palette)));
            return;
        case U_EMR_SELECTPALETTE:
            if (const auto index = u32(8)) SelectPalette(*index);
            return;
        case U_EMR_SETPALETTEENTRIES:
            if (const EmfPaletteRef palette = StoredPalette(r.At<uint32_t>(8)))
                palette->SetEntries(r, offsetof(U_EMRSETPALETTEENTRIES, aPalEntries),
                                    r.At<uint32_t>(offsetof(U_EMRSETPALETTEENTRIES, iStart)),
                                    r.At<uint32_t>(offsetof(U_EMRSETPALETTEENTRIES, cEntries)));
            return;
        case U_EMR_RESIZEPALETTE:
            if (const EmfPaletteRef palette = StoredPalette(r.At<uint32_t>(8)))
                palette->Resize(r.At<uint32_t>(offsetof(U_EMRRESIZEPALETTE, cEntries)));
            return;
        case U_EMR_SELECTOBJECT:
            if (const auto index = u32(8)) Select(*index);
            return;
        case U_EMR_DELETEOBJECT:
            if (const auto index = u32(8)) Store(*index, std::monostate{});
            return;

        // Lines and figures
        case U_EMR_LINETO:
            if (const auto p = pointAt(8)) Lines({*p}, true, false);
            return;
        case U_EMR_POLYLINE:
        case U_EMR_POLYLINE16:
        case U_EMR_POLYBEZIER:
        case U_EMR_POLYBEZIER16:
        case U_EMR_POLYLINETO:
        case U_EMR_POLYLINETO16:
        case U_EMR_POLYBEZIERTO:
        case U_EMR_POLYBEZIERTO16: {
            const uint32_t t = r.Type();
            const bool small = t == U_EMR_POLYLINE16 || t == U_EMR_POLYBEZIER16 || t == U_EMR_POLYLINETO16 ||
                               t == U_EMR_POLYBEZIERTO16;
            const bool bezier = t == U_EMR_POLYBEZIER || t == U_EMR_POLYBEZIER16 || t == U_EMR_POLYBEZIERTO ||
                                t == U_EMR_POLYBEZIERTO16;
            const bool to = t == U_EMR_POLYLINETO || t == U_EMR_POLYLINETO16 || t == U_EMR_POLYBEZIERTO ||
                            t == U_EMR_POLYBEZIERTO16;
            const std::vector<QPointF> points =
                Points(r, offsetof(U_EMRPOLYLINE, cptl),
                       small ? offsetof(U_EMRPOLYLINE16, apts) : offsetof(U_EMRPOLYLINE, aptl), small);
            Lines(points, to, bezier);
            return;
        }
        case U_EMR_POLYGON:
        case U_EMR_POLYGON16: {
            const bool small = r.Type() == U_EMR_POLYGON16;
            Polygon({Points(r, offsetof(U_EMRPOLYGON, cptl),
                            small ? offsetof(U_EMRPOLYGON16, apts) : offsetof(U_EMRPOLYGON, aptl), small)});
            return;
        }
        case U_EMR_POLYPOLYLINE:
            PolyPoly(r, false, false);
            return;
        case U_EMR_POLYPOLYLINE16:
            PolyPoly(r, true, false);
            return;
        case U_EMR_POLYPOLYGON:
            PolyPoly(r, false, true);
            return;
        case U_EMR_POLYPOLYGON16:
            PolyPoly(r, true, true);
            return;
        case U_EMR_POLYDRAW:
            PolyDraw(r, false);
            return;
        case U_EMR_POLYDRAW16:
            PolyDraw(r, true);
            return;
        case U_EMR_RECTANGLE:
        case U_EMR_ELLIPSE:
        case U_EMR_ROUNDRECT:
            Box(r);
            return;
        case U_EMR_ARC:
        case U_EMR_ARCTO:
        case U_EMR_CHORD:
        case U_EMR_PIE:
            ArcRecord(r);
            return;
        case U_EMR_ANGLEARC:
            AngleArc(r);
            return;
        case U_EMR_SETPIXELV: {
            const auto pixel = r.Get<U_EMRSETPIXELV>(0);
            if (!pixel || inPath_) return;
            const QPointF p = Device(QPointF(pixel->ptlPixel.x, pixel->ptlPixel.y));
            QPainterPath dot;
            dot.addRect(QRectF(std::floor(p.x()), std::floor(p.y()), 1, 1));
            FillArea(dot, Palette().ColorOf(pixel->crColor));
            return;
        }

        // Paths
        case U_EMR_BEGINPATH:
            path_ = QPainterPath();
            inPath_ = true;
            figureOpen_ = false;
            return;
        case U_EMR_ENDPATH:
            inPath_ = false;
            return;
        case U_EMR_ABORTPATH:
            path_ = QPainterPath();
            inPath_ = false;
            return;
        case U_EMR_CLOSEFIGURE:
            if (!path_.isEmpty()) path_.closeSubpath();
            figureOpen_ = false;
            return;
        case U_EMR_FILLPATH:
        case U_EMR_STROKEPATH:
        case U_EMR_STROKEANDFILLPATH: {
            if (inPath_) return;
            const bool fill = r.Type() != U_EMR_STROKEPATH, stroke = r.Type() != U_EMR_FILLPATH;
            const QPainterPath path = path_;
            path_ = QPainterPath();
            DrawShape(path, fill, stroke, false, false);
            return;
        }
        case U_EMR_FLATTENPATH:
            path_ = FlattenedWithin(path_, kMaxFlatPathElements);
            return;
        case U_EMR_WIDENPATH: {
            QPainterPathStroker stroker;
            stroker.setWidth(std::max(1.0, PenDeviceWidth()));
            stroker.setCapStyle(dc_.pen.cap);
            stroker.setJoinStyle(dc_.pen.join);
            path_ = WidenedWithin(CutToArea(path_, cutArea_, false), stroker, kMaxWidenedPathElements);
            return;
        }
        case U_EMR_SELECTCLIPPATH:
            if (const auto mode = u32(8); mode && !inPath_) {
                QPainterPath area = path_;
                area.setFillRule(dc_.fillRule);
                Combine(dc_.clip, CutToArea(area, cutArea_, true), *mode);
                path_ = QPainterPath();
            }
            return;

        // Clipping
        case U_EMR_INTERSECTCLIPRECT:
        case U_EMR_EXCLUDECLIPRECT:
            if (const auto box = r.Get<U_RECTL>(8)) ClipRect(*box, r.Type() == U_EMR_EXCLUDECLIPRECT);
            return;
        case U_EMR_EXTSELECTCLIPRGN: {
            const auto bytes = u32(offsetof(U_EMREXTSELECTCLIPRGN, cbRgnData));
            const auto mode = u32(offsetof(U_EMREXTSELECTCLIPRGN, iMode));
            if (!bytes || !mode) return;
            if (*bytes == 0) {
                // No region: with the copy mode, no clipping at all.
                if (*mode == U_RGN_COPY) {
                    dc_.clip = Clip();
                    clipDirty_ = true;
                }
                return;
            }
            // The region is in device pixels.
            if (const auto region = Region(r, offsetof(U_EMREXTSELECTCLIPRGN, RgnData), *bytes)) {
                if (*mode == U_RGN_COPY && region->rectCount() == 1) {
                    dc_.clip.SetRect(QRectF(region->boundingRect()));
                    clipDirty_ = true;
                } else {
                    Combine(dc_.clip, *region, *mode);
                }
            }
            return;
        }
        case U_EMR_OFFSETCLIPRGN:
            if (const auto p = pointAt(8); p && dc_.clip.active) {
                const QTransform t = ToDevice();
                const QPointF d = t.map(*p) - t.map(QPointF(0, 0));
                if (dc_.clip.rect)
                    dc_.clip.SetRect(dc_.clip.rect->translated(d));
                else if (dc_.clip.pixels && WithinReach(QRectF(d, d)) && d == d.toPoint())
                    dc_.clip.SetPixels(dc_.clip.pixels->translated(d.toPoint()).intersected(WholePixels(PixelReach())));
                else
                    dc_.clip.Set(dc_.clip.Area().translated(d));
                clipDirty_ = true;
            }
            return;
        case U_EMR_SETMETARGN:
            if (dc_.clip.active) {
                if (dc_.meta.active && dc_.clip.Pixels())
                    Combine(dc_.meta, *dc_.clip.Pixels(), U_RGN_AND);
                else if (dc_.meta.active)
                    Combine(dc_.meta, dc_.clip.Area(), U_RGN_AND);
                else
                    dc_.meta = dc_.clip;
            }
            dc_.clip = Clip();
            clipDirty_ = true;
            return;

        // Regions, in logical units
        case U_EMR_FILLRGN:
        case U_EMR_FRAMERGN:
        case U_EMR_PAINTRGN:
        case U_EMR_INVERTRGN:
            FillRegion(r);
            return;

        // Text
        case U_EMR_EXTTEXTOUTW:
        case U_EMR_EXTTEXTOUTA:
            Text(r, offsetof(U_EMREXTTEXTOUTW, emrtext), r.Type() == U_EMR_EXTTEXTOUTW, {});
            return;
        case U_EMR_POLYTEXTOUTW:
        case U_EMR_POLYTEXTOUTA: {
            const auto strings = u32(offsetof(U_EMRPOLYTEXTOUTW, cStrings));
            if (!strings) return;
            size_t at = offsetof(U_EMRPOLYTEXTOUTW, emrtext);
            for (uint32_t i = 0; i < std::min<uint32_t>(*strings, 4096); ++i) {
                const auto block = r.Get<U_EMRTEXT>(at);
                if (!block) return;
                Text(r, at, r.Type() == U_EMR_POLYTEXTOUTW, {});
                at += sizeof(U_EMRTEXT) + ((block->fOptions & U_ETO_NO_RECT) ? 0 : sizeof(U_RECTL)) + 4;
            }
            return;
        }
        case U_EMR_SMALLTEXTOUT:
            SmallText(r);
            return;

        // Bitmaps
        case U_EMR_BITBLT:
        case U_EMR_STRETCHBLT:
        case U_EMR_STRETCHDIBITS:
        case U_EMR_SETDIBITSTODEVICE:
        case U_EMR_ALPHABLEND:
        case U_EMR_TRANSPARENTBLT:
        case U_EMR_MASKBLT:
            Blit(r, offset);
            return;
        case U_EMR_PLGBLT:
            Parallelogram(r, offset);
            return;
        case U_EMR_GRADIENTFILL:
            Gradient(r);
            return;

        default:
            return;  // comments, palettes, colour management, escapes
    }
}

EmfPlayback::EmfPlayback(QPainter& painter, const EmfImageFacts& facts, const QTransform& toTarget, EmfBitmaps& bitmaps)
    : state_(std::make_unique<State>(painter, facts, toTarget, bitmaps)) {}

EmfPlayback::~EmfPlayback() = default;

void EmfPlayback::Play(const EmfRecordView& record, size_t offset) { state_->Play(record, offset); }
