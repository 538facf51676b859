#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/backend/EmfPlayback.h"
#include "platform/backend/EmfScan.h"
#include "platform/backend/MetafilePicture.h"

// The picture of an enhanced metafile, whoever recorded it: its records
// are played onto the painter at every drawing, on screen, image and
// printer alike, so that text stays text on a printed page.
class EmfPlayer final : public MetafilePicture {
public:
    // The records of a sound image (see EmfScan.h); the layout is the
    // scan's of these very bytes.
    EmfPlayer(const std::vector<uint8_t>& bytes, const EmfLayout& layout);
    ~EmfPlayer() override;

    void Draw(QPainter& painter, const TRect& rect) const override;

private:
    struct Record {
        size_t offset;
        uint32_t size, type;
    };

    std::vector<uint8_t> bytes_;
    std::vector<Record> records_;
    EmfImageFacts facts_;
    mutable EmfBitmaps bitmaps_;
};
