#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/classlib/Component.h"

// A list of equally sized glyphs by index, for the buttons of a tool bar.
// The glyphs are drawings among the program's resources (scalable, with
// transparent ground), so that they stay crisp at any screen scale.
class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner) : TComponent(owner) {}

    int32_t Width = 16;
    int32_t Height = 16;
    // Drawn over their ground through a transparency mask.
    bool Masked = true;

    // Adds the glyph of that resource name and gives its index; a name the
    // resources do not hold is an error.
    int32_t AddGlyph(const std::string& resource);
    int32_t Count() const { return static_cast<int32_t>(glyphs_.size()); }
    // The resource name of a glyph; empty for an index outside the list.
    std::string Glyph(int32_t index) const;

private:
    std::vector<std::string> glyphs_;
};
