#pragma once

#include <QColor>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/backend/EmfRecordView.h"

#include <uemf.h>

// A logical palette an image makes and selects: the colours that palette
// indices stand for, in colour references and in bitmaps whose colour
// table holds indices.
struct EmfPalette {
    std::vector<QRgb> entries;

    // The palette every device context starts with: the twenty static
    // colours of the recording system.
    static const EmfPalette& Default();

    // The palette of a palette-making record, none for a damaged one.
    static std::optional<EmfPalette> Of(const EmfRecordView& record);

    // A colour reference resolved: a palette index gives its entry (an index
    // beyond the palette the first one), anything else its red, green and
    // blue.
    QColor ColorOf(const U_COLORREF& color) const;
    QRgb Entry(uint32_t index) const;

    // The entries from start on set from a record's list at listAt.
    void SetEntries(const EmfRecordView& record, size_t listAt, uint32_t start, uint32_t count);
    // Grown with black entries or cut to the number given.
    void Resize(uint32_t count);
};

// Palettes are shared objects: entries set on a selected palette show
// through the selection.
using EmfPaletteRef = std::shared_ptr<EmfPalette>;
