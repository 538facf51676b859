#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

#include "platform/backend/EmfDib.h"

// What a picture keeps of its bitmaps from one drawing to the next: the
// parts its records show, decoded, and the work done on them (raster
// operations, masks, two-colour patterns in their colours), so that a
// repaint does none of it again. Each is found by where its record lies in
// the image, what it serves and a variant (colours, operation).
//
// Everything kept counts against one budget of pixels for the page, set
// for each drawing from the pixels of its target: a page cannot hold more
// decoded pixels than a few times what its target can show, however many
// bitmaps its records announce. Bitmaps are decoded no finer than they
// show on the target; once the budget is spent, the page's further
// bitmaps are decoded smaller, and then left out.
class EmfBitmaps {
public:
    struct Kept {
        EmfBitmap bitmap;  // no pixels: nothing of it can be drawn
        bool cutByBudget = false;
    };

    // The budget for a drawing onto a target of this many pixels.
    static int64_t BudgetFor(double targetPixels);
    void SetBudget(int64_t pixels) { budget_ = pixels; }
    // Pixels that may still be kept.
    int64_t Room() const { return budget_ > used_ ? budget_ - used_ : 0; }
    int64_t Used() const { return used_; }

    const Kept* Find(size_t offset, uint8_t use, uint64_t variant = 0) const;
    // Keeps the bitmap unless it does not fit the room left; what is kept,
    // or none.
    const Kept* Keep(size_t offset, uint8_t use, uint64_t variant, EmfBitmap bitmap, bool cutByBudget = false);
    // Uses from this one on are work done on the record's decoded bitmaps.
    static constexpr uint8_t kDerived = 128;
    // What is kept for the record's use, and all work done on its bitmaps,
    // to be made again. What else is kept for the record stays where it is.
    void Forget(size_t offset, uint8_t use);

private:
    struct Entry {
        uint8_t use;
        uint64_t variant;
        Kept kept;
    };
    std::unordered_map<size_t, std::list<Entry>> records_;
    int64_t budget_ = 0, used_ = 0;
};
