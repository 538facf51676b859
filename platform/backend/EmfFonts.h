#pragma once

#include <QFont>
#include <QString>
#include <cstdint>

// The fonts an image names, stood in for by the fonts this system has:
// Windows faces by the metric-compatible faces Debian ships, and the
// symbol faces' characters by the Unicode signs they stand for.
enum class EmfSymbolSet : uint8_t { None, Symbol, Wingdings };

struct EmfFace {
    QString family;  // the face the text is drawn with
    EmfSymbolSet symbols = EmfSymbolSet::None;
};

// The stand-in for a recorded face name; pitchAndFamily is the font
// record's own hint (fixed pitch, serif, ...) for faces the table lacks.
EmfFace StandInFace(const QString& recordedName, uint8_t pitchAndFamily);

// The Unicode sign a symbol face draws for the character, which the
// recording holds either as the 8-bit code or in the private area at
// U+F020..U+F0FF; the character itself where the set has no sign for it.
char32_t SymbolSign(EmfSymbolSet set, char16_t character);
