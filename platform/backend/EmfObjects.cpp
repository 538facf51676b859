/*
 * Turns the records that make pens, brushes and fonts into plain values, and supplies the stock
 * objects, which need no record. Playback stores each result in its object table, and selecting
 * one copies it into the device context. A reader gives none when the record does not hold the
 * fields it needs. Pattern brushes take two steps, because decoding lies between them:
 * PatternPlaceOf finds the bitmap, the caller decodes it, and PatternBrushOf wraps the outcome.
 */
#include "platform/backend/EmfObjects.h"

#include <uemf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// The solid pattern doubles as the answer for an unknown hatch; BrushOf looks for it and makes a
// solid brush instead.
Qt::BrushStyle HatchStyle(uint32_t hatch) {
    switch (hatch) {
        case U_HS_HORIZONTAL:
            return Qt::HorPattern;
        case U_HS_VERTICAL:
            return Qt::VerPattern;
        case U_HS_FDIAGONAL:
            return Qt::FDiagPattern;
        case U_HS_BDIAGONAL:
            return Qt::BDiagPattern;
        case U_HS_CROSS:
            return Qt::CrossPattern;
        case U_HS_DIAGCROSS:
            return Qt::DiagCrossPattern;
        default:
            return Qt::SolidPattern;
    }
}

// A pen's width must be a size a device can draw; the largest beyond any
// image keeps the rasteriser's work bounded.
constexpr double kMaxPenWidth = 1 << 20;

}  // namespace

std::optional<EmfPen> PenOf(const EmfRecordView& record, const EmfPalette& palette) {
    const auto made = record.Get<U_EMRCREATEPEN>(0);
    if (!made) return std::nullopt;
    EmfPen pen;
    // The style bits are compared as numbers below, so the other bits must be masked off first.
    pen.style = made->lopn.lopnStyle & U_PS_STYLE_MASK;
    pen.color = palette.ColorOf(made->lopn.lopnColor);
    if (pen.style == U_PS_NULL) pen.kind = EmfPen::Null;
    pen.insideFrame = pen.style == U_PS_INSIDEFRAME;
    // The inside-frame flag is taken before the style is overwritten. Styles numbered above the
    // null pen belong to extended pens, so a plain pen carrying one draws solid.
    if (pen.insideFrame || pen.style > U_PS_NULL) pen.style = U_PS_SOLID;
    const int32_t width = made->lopn.lopnWidth.x;
    // A width of 0 is one pixel of the device at any scale; any other is
    // in logical units and scales with the mapping.
    if (pen.kind != EmfPen::Null && width > 0) {
        // Only a positive width makes the pen geometric; otherwise it stays cosmetic with width 0,
        // which playback draws as a hairline.
        pen.kind = EmfPen::Geometric;
        pen.width = std::min<double>(width, kMaxPenWidth);
    }
    return pen;
}

// Reads the fields one at a time rather than as a whole structure, so that a record ending before
// its dash entries still makes a pen.
std::optional<EmfPen> ExtendedPenOf(const EmfRecordView& record, const EmfPalette& palette) {
    const size_t at = offsetof(U_EMREXTCREATEPEN, elp);
    const auto style = record.Get<uint32_t>(at + offsetof(U_EXTLOGPEN, elpPenStyle));
    const auto width = record.Get<uint32_t>(at + offsetof(U_EXTLOGPEN, elpWidth));
    const auto brushStyle = record.Get<uint32_t>(at + offsetof(U_EXTLOGPEN, elpBrushStyle));
    const auto color = record.Get<U_COLORREF>(at + offsetof(U_EXTLOGPEN, elpColor));
    const auto entries = record.Get<uint32_t>(at + offsetof(U_EXTLOGPEN, elpNumEntries));
    if (!style || !width || !brushStyle || !color || !entries) return std::nullopt;
    EmfPen pen;
    pen.extended = true;
    pen.style = *style & U_PS_STYLE_MASK;
    pen.color = palette.ColorOf(*color);
    if (pen.style == U_PS_NULL || *brushStyle == U_BS_NULL) pen.kind = EmfPen::Null;
    pen.insideFrame = pen.style == U_PS_INSIDEFRAME;
    if (pen.insideFrame) pen.style = U_PS_SOLID;
    // Here the type bits decide, not the width as in PenOf: a cosmetic pen keeps width 0 whatever
    // the record gives, while a geometric one may have width 0 and then also draws as a hairline.
    if (pen.kind != EmfPen::Null && (*style & U_PS_TYPE_MASK) == U_PS_GEOMETRIC) {
        pen.kind = EmfPen::Geometric;
        pen.width = std::min<double>(*width, kMaxPenWidth);
    }
    switch (*style & U_PS_ENDCAP_MASK) {
        case U_PS_ENDCAP_SQUARE:
            pen.cap = Qt::SquareCap;
            break;
        case U_PS_ENDCAP_FLAT:
            pen.cap = Qt::FlatCap;
            break;
        default:
            pen.cap = Qt::RoundCap;
    }
    switch (*style & U_PS_JOIN_MASK) {
        case U_PS_JOIN_BEVEL:
            pen.join = Qt::BevelJoin;
            break;
        case U_PS_JOIN_MITER:
            pen.join = Qt::MiterJoin;
            break;
        default:
            pen.join = Qt::RoundJoin;
    }
    if (pen.style == U_PS_USERSTYLE) {
        const size_t first = at + offsetof(U_EXTLOGPEN, elpStyleEntry);
        // At most 16 entries are read, whatever number the record claims. If the record ends
        // early, those read so far still make the pattern: 5, 3, 2 becomes 5, 3, 2, 2 below.
        for (uint32_t i = 0; i < std::min<uint32_t>(*entries, 16); ++i) {
            const auto entry = record.Get<uint32_t>(first + i * 4);
            if (!entry) break;
            pen.userStyle.append(std::min<double>(*entry, kMaxPenWidth));
        }
        // Dashes and gaps come in pairs; a pattern of nothing draws solid.
        if (pen.userStyle.size() % 2) pen.userStyle.append(pen.userStyle.back());
        // Stroking raises each dash and gap to at least one target pixel, so a pattern of zeros
        // left here would come out as tiny dashes instead of a solid line.
        const bool empty = std::all_of(pen.userStyle.begin(), pen.userStyle.end(), [](double v) { return v <= 0; });
        if (pen.userStyle.isEmpty() || empty) pen.style = U_PS_SOLID, pen.userStyle.clear();
    }
    return pen;
}

std::optional<EmfBrush> BrushOf(const EmfRecordView& record, const EmfPalette& palette) {
    const auto made = record.Get<U_EMRCREATEBRUSHINDIRECT>(0);
    if (!made) return std::nullopt;
    EmfBrush brush;
    brush.color = palette.ColorOf(made->lb.lbColor);
    switch (made->lb.lbStyle) {
        case U_BS_SOLID:
            break;
        case U_BS_NULL:
            brush.kind = EmfBrush::Null;
            break;
        case U_BS_HATCHED:
            brush.kind = EmfBrush::Hatched;
            brush.hatch = HatchStyle(made->lb.lbHatch);
            // Left as hatched, an unknown hatch would fill the background colour first and then
            // cover it with a full texture; as solid it is one plain fill.
            if (brush.hatch == Qt::SolidPattern) brush.kind = EmfBrush::Solid;
            break;
        default:
            break;  // patterns come by their own records; a solid stand-in otherwise
    }
    return brush;
}

// Serves both the DIB and the two-colour pattern records. The offsets are only copied here;
// whether they fit the record is checked when the bitmap's header and pixels are read.
std::optional<EmfDibPlace> PatternPlaceOf(const EmfRecordView& record) {
    const auto made = record.Get<U_EMRCREATEDIBPATTERNBRUSHPT>(0);
    if (!made) return std::nullopt;
    return EmfDibPlace{made->offBmi, made->cbBmi, made->offBits, made->cbBits, made->iUsage};
}

EmfBrush PatternBrushOf(const EmfRecordView& record, size_t offset, const QImage* pattern) {
    EmfBrush brush;
    if (!pattern || pattern->isNull()) {
        brush.color = Qt::black;  // an unreadable pattern: a plain fill in its place
        return brush;
    }
    brush.kind = EmfBrush::Pattern;
    // QImage shares its pixels by reference count, so the brush stays valid even after the kept
    // bitmap it came from is dropped.
    brush.pattern = *pattern;
    brush.mono = record.Type() == U_EMR_CREATEMONOBRUSH;
    // The recoloured versions of a two-colour pattern are kept under this offset, so it must be
    // the one the record is played with.
    brush.record = offset;
    return brush;
}

std::optional<EmfFont> FontOf(const EmfRecordView& record) {
    const auto logFont = record.Get<U_LOGFONT>(offsetof(U_EMREXTCREATEFONTINDIRECTW, elfw));
    if (!logFont) return std::nullopt;
    EmfFont font;
    // The sign is kept because it carries meaning: when text is drawn, a negative height is the em
    // size, a positive one the cell height, and 0 stands for 12 units.
    font.height = logFont->lfHeight;
    font.width = logFont->lfWidth;
    font.escapement = logFont->lfEscapement;
    // A weight of 0 leaves the choice open and becomes the normal 400; others are held to 1..1000,
    // so 1200 gives 1000.
    font.weight = logFont->lfWeight == 0 ? 400 : std::clamp<int32_t>(logFont->lfWeight, 1, 1000);
    font.italic = logFont->lfItalic != 0;
    font.underline = logFont->lfUnderline != 0;
    font.strikeOut = logFont->lfStrikeOut != 0;
    font.charSet = logFont->lfCharSet;
    font.pitchAndFamily = logFont->lfPitchAndFamily;
    // A name that fills the whole array has no terminating zero, so the loop also ends with the
    // array.
    for (uint16_t unit : logFont->lfFaceName) {
        if (unit == 0) break;
        font.face.append(QChar(unit));
    }
    return font;
}

std::optional<EmfObject> StockObject(uint32_t number) {
    // The white brush and black pen below are returned as constructed, so they depend on the
    // default values of EmfBrush and EmfPen.
    EmfBrush brush;
    EmfPen pen;
    // The device context's own pen and brush, which later systems number
    // after the last of the others, start out black and white.
    if (number == U_STOCK_LAST + 1) return brush;
    if (number == U_STOCK_LAST + 2) return pen;
    switch (number) {
        case U_WHITE_BRUSH:
            return brush;
        case U_LTGRAY_BRUSH:
            brush.color = QColor(0xC0, 0xC0, 0xC0);
            return brush;
        case U_GRAY_BRUSH:
            brush.color = QColor(0x80, 0x80, 0x80);
            return brush;
        case U_DKGRAY_BRUSH:
            brush.color = QColor(0x40, 0x40, 0x40);
            return brush;
        case U_BLACK_BRUSH:
            brush.color = Qt::black;
            return brush;
        case U_NULL_BRUSH:
            brush.kind = EmfBrush::Null;
            return brush;
        case U_WHITE_PEN:
            pen.color = Qt::white;
            return pen;
        case U_BLACK_PEN:
            return pen;
        case U_NULL_PEN:
            pen.kind = EmfPen::Null;
            return pen;
        case U_DEFAULT_PALETTE:
            return EmfPaletteRef{};
        case U_OEM_FIXED_FONT:
        case U_ANSI_FIXED_FONT: {
            EmfFont font;
            font.height = 12;
            font.pitchAndFamily = 0x31;
            font.face = QStringLiteral("Courier New");
            return font;
        }
        case U_ANSI_VAR_FONT:
        case U_DEFAULT_GUI_FONT: {
            EmfFont font;
            font.height = -11;
            font.face = QStringLiteral("MS Sans Serif");
            return font;
        }
        // A new device context takes its font from the system font without checking, so this case
        // must go on returning an EmfFont.
        case U_SYSTEM_FONT:
        case U_DEVICE_DEFAULT_FONT:
        case U_SYSTEM_FIXED_FONT: {
            EmfFont font;
            font.height = 16;
            font.weight = 700;
            font.face = QStringLiteral("Arial");
            return font;
        }
        default:
            return std::nullopt;
    }
}
