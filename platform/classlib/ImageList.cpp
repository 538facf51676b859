/*
 * Keeps glyphs as resource names in the order added, checking each name on entry; no method
 * removes one, so an index stays valid.
 */
#include "platform/classlib/ImageList.h"

#include "platform/classlib/BarWindows.h"
#include "platform/classlib/Exception.h"

int32_t TImageList::AddGlyph(const std::string& resource) {
    if (!GlyphResourceExists(resource)) throw Exception("No glyph resource " + resource);
    glyphs_.push_back(resource);
    return Count() - 1;
}

std::string TImageList::Glyph(int32_t index) const {
    if (index < 0 || index >= Count()) return {};
    return glyphs_[static_cast<size_t>(index)];
}
