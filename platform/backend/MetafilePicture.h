#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/classlib/Graphics.h"

class QPainter;

// The drawable form of an enhanced metafile, made once from its bytes and
// kept with the metafile. Free of the toolkit's headers on purpose: the
// class library's metafile holds it by pointer.
class MetafilePicture {
public:
    virtual ~MetafilePicture() = default;

    // None when the image cannot be turned into a picture (damaged, foreign,
    // or beyond what one drawing may cost); drawing such a metafile draws
    // nothing.
    static std::unique_ptr<MetafilePicture> FromEmf(const std::vector<uint8_t>& bytes);

    // Draws the image's frame stretched over the rectangle, clipped to it.
    virtual void Draw(QPainter& painter, const TRect& rect) const = 0;
};
