#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

// What a drawing needs to know of an image, found by walking its records
// once before anything else reads them.
struct EmfLayout {
    size_t length = 0;  // the bytes up to and including the end-of-file record
    uint32_t records = 0;
    // The frame in pixels of the reference device.
    double frameLeft = 0, frameTop = 0, frameWidth = 0, frameHeight = 0;
};

// A field of an image the scan has accepted, at an offset the scan has
// seen lie within it.
template <typename T>
T ScannedField(const std::vector<uint8_t>& bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// What one image may cost to draw; beyond it the image draws nothing. A
// report page holds a few thousand records and the largest real-world
// images seen some twenty thousand, which the player draws in tens of
// milliseconds. With the player's budgets for what each figure may cost
// (EmfBudget.h), as many records as this draw in well under two seconds,
// even when each fills the whole frame. The byte bound leaves room for
// embedded pictures. Geometry far outside the frame does not count against
// an image: the player cuts it to the frame's surroundings before it
// reaches the rasteriser.
inline constexpr size_t kMaxDrawnImageBytes = 64u << 20;
inline constexpr uint32_t kMaxDrawnRecords = 100000;

// The layout of a sound image (see EmfCheck.h) that stays within the
// bounds above; none otherwise.
std::optional<EmfLayout> ScanEmf(const std::vector<uint8_t>& bytes);
