#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/backend/EmfScan.h"
#include "platform/backend/MetafilePicture.h"

// The picture of an image made only of the records that this program's own
// recorder writes (pens, brushes, fonts, rectangles, polygons, lines,
// ellipses and text without clipping or transforms), played record by
// record onto the painter. Text is drawn as text at its recorded character
// positions, so that a printed page's PDF still carries it; the SVG route
// for foreign images turns every letter into outlines.
class EmfPlayback final : public MetafilePicture {
public:
    struct Step;  // one drawing, with the pen, brush or font it was drawn with

    // None when any record lies outside that set or refers to an object
    // that was never made; such an image goes the SVG route instead. The
    // layout is the scan's of these very bytes.
    static std::unique_ptr<EmfPlayback> FromRecords(const std::vector<uint8_t>& bytes, const EmfLayout& layout);

    EmfPlayback(std::vector<Step> steps, const EmfLayout& layout);
    ~EmfPlayback() override;

    void Draw(QPainter& painter, const TRect& rect) const override;

private:
    std::vector<Step> steps_;
    // The frame in whole pixels of the reference device: the header holds
    // it in 0.01 mm, which a recording's own size only comes back from when
    // rounded, and a page drawn at its own size must map pixel on pixel.
    double frameLeft_, frameTop_, frameWidth_, frameHeight_;
};
