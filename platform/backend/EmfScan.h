#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// What a drawing needs to know of an image, found by walking its records
// once before anything else reads them.
struct EmfLayout {
    size_t length = 0;  // the bytes up to and including the end-of-file record
    uint32_t records = 0;
    // The frame in pixels of the reference device, and the bounds' top left
    // (where the converted picture's origin lies).
    double frameLeft = 0, frameTop = 0, frameWidth = 0, frameHeight = 0;
    int32_t boundsLeft = 0, boundsTop = 0;
};

// What one image may cost to draw; beyond it the image draws nothing. A
// report page holds a few thousand records and the largest real-world
// images seen some twenty thousand; the SVG renderer spends 0.1 to 0.4 ms
// on each element, so this keeps one drawing to seconds at worst. The byte
// bound leaves room for embedded pictures.
inline constexpr size_t kMaxDrawnImageBytes = 64u << 20;
inline constexpr uint32_t kMaxDrawnRecords = 100000;

// Where an image may draw, in pixels of its reference device: its frame
// and, on each axis, four times the frame's side along it beyond either
// edge. The rasteriser's cost grows with a figure's extent on the device,
// not with what of it shows, so a line or fill reaching millions of pixels
// beyond a page of a few hundred took seconds; real images keep their
// drawing within the frame or spill a little over it (shadows, cut-off
// parts), and an image that reaches further draws nothing rather than take
// long. Each axis is stretched onto the target on its own, which is why
// each has its own margin: within this reach a figure spans at most nine
// times the target on either axis, which the rasteriser handles at once.
struct DrawingReach {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool Holds(double x, double y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
inline constexpr double kReachInFrames = 4;
DrawingReach ReachOf(const EmfLayout& layout);

// The layout of a sound image (see EmfCheck.h) that stays within the
// bounds above; none otherwise.
std::optional<EmfLayout> ScanEmf(const std::vector<uint8_t>& bytes);
