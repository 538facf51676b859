#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The header fields of an enhanced metafile image that the class library
// reads: the picture's frame in 0.01 mm and its reference device, in pixels
// and in millimetres.
struct EmfHeaderFields {
    int32_t FrameLeft = 0;
    int32_t FrameTop = 0;
    int32_t FrameRight = 0;
    int32_t FrameBottom = 0;
    int32_t DevicePixelsX = 0;
    int32_t DevicePixelsY = 0;
    int32_t DeviceMillimetersX = 0;
    int32_t DeviceMillimetersY = 0;
};

// True when the bytes are exactly one sound image: a header record whose
// announced size is the size given, then records that each lie within the
// image and pass their own layout checks, up to and including the
// end-of-file record.
bool EmfImageIsSound(const uint8_t* data, size_t size);

// What the check saw of a sound image while it walked its records.
struct EmfRecordWalk {
    size_t length = 0;  // the bytes up to and including the end-of-file record
    uint32_t records = 0;
};
// The same check, also telling what it walked; none when the image is not sound.
std::optional<EmfRecordWalk> WalkSoundEmf(const uint8_t* data, size_t size);

// Reads the fields above from an image that EmfImageIsSound accepted.
EmfHeaderFields ReadEmfHeaderFields(const uint8_t* data, size_t size);
