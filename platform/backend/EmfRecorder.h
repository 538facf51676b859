#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/classlib/CanvasPainter.h"

// Records a canvas's drawing as the records of one enhanced metafile, in
// memory. Coordinates are pixels of a reference device of the given
// resolution; the image's frame is the given size in those pixels.
class EmfRecorder : public CanvasPainter {
public:
    static std::unique_ptr<EmfRecorder> Create(int32_t width, int32_t height, int32_t pixelsPerInch);
    ~EmfRecorder() override = default;

    // Ends the recording and gives the complete image; drawing after this
    // records nothing.
    virtual std::vector<uint8_t> Finish() = 0;
};
