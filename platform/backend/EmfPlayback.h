#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/backend/EmfBitmaps.h"
#include "platform/backend/EmfRecordView.h"

// What a playing needs to know of the image besides its records.
struct EmfImageFacts {
    QRectF frame;                                               // in pixels of the reference device
    double pixelsPerMillimetreX = 1, pixelsPerMillimetreY = 1;  // of the reference device
    uint32_t handles = 0;                                       // object table size the header announces
};

// One playing of an image's records onto a painter, the way the Windows
// graphics interface plays them onto a device: a device context with its
// mapping, objects, clipping and path, saved and restored as the records
// say. The reference device's pixels map onto the target through
// toTarget; everything outside the frame is clipped away.
class EmfPlayback {
public:
    EmfPlayback(QPainter& painter, const EmfImageFacts& facts, const QTransform& toTarget, EmfBitmaps& bitmaps);
    ~EmfPlayback();
    EmfPlayback(const EmfPlayback&) = delete;
    EmfPlayback& operator=(const EmfPlayback&) = delete;

    // Plays one record (offset: where it lies in the image). Records this
    // player does not know, and records whose fields do not fit, are skipped.
    void Play(const EmfRecordView& record, size_t offset);

private:
    struct State;
    std::unique_ptr<State> state_;
};
