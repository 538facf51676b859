#pragma once

#include <cstdint>
#include <vector>

// Small enhanced metafile images made byte by byte: a header record, a
// comment record that pads the image to the size asked for, and the
// end-of-file record. Frame and reference device are chosen, so the size in
// pixels that a metafile reports is known.
struct EmfLayout {
    uint32_t TotalBytes = 128;  // a multiple of 4; 128 is the smallest (no padding)
    int32_t FrameLeft = 0;
    int32_t FrameTop = 0;
    int32_t FrameRight = 21000;   // 0.01 mm
    int32_t FrameBottom = 29700;  // 0.01 mm
    int32_t DevicePixelsX = 1000;
    int32_t DevicePixelsY = 1000;
    int32_t DeviceMillimetersX = 254;
    int32_t DeviceMillimetersY = 254;
    uint8_t Fill = 0;  // the padding bytes, so that images of one size differ
};

std::vector<uint8_t> MakeEmf(const EmfLayout& layout = {});

// Sizes of the records MakeEmf writes.
inline constexpr uint32_t EmfHeaderRecordBytes = 108;
inline constexpr uint32_t EmfEofRecordBytes = 20;
