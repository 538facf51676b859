#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "platform/backend/EmfDib.h"
#include "platform/backend/EmfPalette.h"
#include "platform/backend/EmfRecordView.h"

// The graphics objects an image makes and selects, as the player keeps
// them: what the records say, in the image's logical units.
struct EmfPen {
    enum Kind : uint8_t { Null, Cosmetic, Geometric } kind = Cosmetic;
    uint32_t style = 0;  // solid, dash, dot, ..., user style, alternate
    bool insideFrame = false;
    bool extended = false;  // made by the extended record: its own caps, joins and style rules
    double width = 0;       // logical units; cosmetic pens are one device pixel
    QColor color = Qt::black;
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    QList<double> userStyle;  // dash and gap lengths of a user-styled pen
};

struct EmfBrush {
    enum Kind : uint8_t { Null, Solid, Hatched, Pattern } kind = Solid;
    QColor color = Qt::white;
    Qt::BrushStyle hatch = Qt::SolidPattern;
    QImage pattern;
    bool mono = false;  // a two-colour pattern, drawn in the text and background colours
    size_t record = 0;  // where the pattern's record lies, by which the picture keeps its work on it
};

struct EmfFont {
    int32_t height = 0, width = 0, escapement = 0, weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    uint8_t charSet = 0, pitchAndFamily = 0;
    QString face;
};

using EmfObject = std::variant<std::monostate, EmfPen, EmfBrush, EmfFont, EmfPaletteRef>;

// Colours given as palette indices take the palette selected when the
// object is made, as images select their palette before drawing.
std::optional<EmfPen> PenOf(const EmfRecordView& record, const EmfPalette& palette);          // the plain pen record
std::optional<EmfPen> ExtendedPenOf(const EmfRecordView& record, const EmfPalette& palette);  // the extended one
std::optional<EmfBrush> BrushOf(const EmfRecordView& record, const EmfPalette& palette);      // the plain brush record
// DIB and two-colour patterns: where the record keeps the pattern's bitmap,
// and the brush of the pattern decoded from it (none: unreadable).
std::optional<EmfDibPlace> PatternPlaceOf(const EmfRecordView& record);
EmfBrush PatternBrushOf(const EmfRecordView& record, size_t offset, const QImage* pattern);
std::optional<EmfFont> FontOf(const EmfRecordView& record);

// A stock object by its number (with the stock bit), none for an unknown one;
// the default palette is an empty reference.
std::optional<EmfObject> StockObject(uint32_t number);
