/*
 * Keeps the colours that palette indices stand for and resolves colour references against them.
 * Both making a palette and changing its entries later go through SetEntries, so records are read
 * in one place. Pens and brushes store the resolved colour, so later changes do not reach those
 * already made.
 */
#include "platform/backend/EmfPalette.h"

#include <algorithm>

namespace {

// A colour reference whose fourth byte is 1 names a palette entry by the
// index in its low word.
constexpr uint8_t kPaletteIndex = 1;

// Palettes have at most this many entries on the recording system.
constexpr uint32_t kMaxEntries = 1024;

// Entries as the recording system keeps them: red, green, blue, flags.
QRgb EntryAt(const EmfRecordView& record, size_t at) {
    // The lowest byte is red: 0x00FF8040 gives red 0x40, green 0x80, blue 0xFF. The flags are
    // dropped.
    const auto bytes = record.Get<uint32_t>(at).value_or(0);
    return qRgb(bytes & 0xFF, (bytes >> 8) & 0xFF, (bytes >> 16) & 0xFF);
}

}  // namespace

const EmfPalette& EmfPalette::Default() {
    static const EmfPalette palette{{
        qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),     qRgb(128, 128, 0),   qRgb(0, 0, 128),
        qRgb(128, 0, 128),   qRgb(0, 128, 128),   qRgb(192, 192, 192), qRgb(192, 220, 192), qRgb(166, 202, 240),
        qRgb(255, 251, 240), qRgb(160, 160, 164), qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),
        qRgb(255, 255, 0),   qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255),   qRgb(255, 255, 255),
    }};
    return palette;
}

std::optional<EmfPalette> EmfPalette::Of(const EmfRecordView& record) {
    const size_t countAt = offsetof(U_EMRCREATEPALETTE, lgpl) + offsetof(U_LOGPALETTE, palNumEntries);
    const size_t listAt = offsetof(U_EMRCREATEPALETTE, lgpl) + offsetof(U_LOGPALETTE, palPalEntry);
    const auto count = record.Get<uint16_t>(countAt);
    // Too large a count is refused here, not cut as in SetEntries. A count of 0 passes and makes
    // an empty palette, whose every index gives black.
    if (!count || *count > kMaxEntries || !record.Holds(listAt, uint64_t{*count} * 4)) return std::nullopt;
    EmfPalette palette;
    palette.SetEntries(record, listAt, 0, *count);
    return palette;
}

QColor EmfPalette::ColorOf(const U_COLORREF& color) const {
    // Red is the index's low byte and green its high one: red 5 with green 1 is entry 261.
    if (color.Reserved == kPaletteIndex) return QColor(Entry(color.Red | (uint32_t{color.Green} << 8)));
    return QColor(color.Red, color.Green, color.Blue);
}

QRgb EmfPalette::Entry(uint32_t index) const {
    if (index < entries.size()) return entries[index];
    return entries.empty() ? qRgb(0, 0, 0) : entries.front();
}

void EmfPalette::SetEntries(const EmfRecordView& record, size_t listAt, uint32_t start, uint32_t count) {
    // The start is checked first, as the subtraction below would otherwise wrap around. With start
    // 1000 and count 100, 24 entries are set.
    if (start >= kMaxEntries || !record.Holds(listAt, uint64_t{count} * 4)) return;
    count = std::min(count, kMaxEntries - start);
    if (entries.size() < start + count) entries.resize(start + count, qRgb(0, 0, 0));
    for (uint32_t i = 0; i < count; ++i) entries[start + i] = EntryAt(record, listAt + size_t{i} * 4);
}

void EmfPalette::Resize(uint32_t count) { entries.resize(std::min(count, kMaxEntries), qRgb(0, 0, 0)); }
