#include "platform/backend/EmfBitmaps.h"

#include <algorithm>

namespace {

// A page's bitmaps may hold four times the pixels of the target, and never
// fewer than a million (small targets and thumbnails) or more than the
// largest single bitmap (printers at their full resolution).
constexpr double kTargetMultiple = 4;
constexpr int64_t kLeastBudget = 1 << 20;

int64_t PixelsOf(const EmfBitmap& bitmap) { return int64_t{bitmap.pixels.width()} * bitmap.pixels.height(); }

}  // namespace

int64_t EmfBitmaps::BudgetFor(double targetPixels) {
    const double budget = kTargetMultiple * targetPixels;
    if (!(budget > kLeastBudget)) return kLeastBudget;
    return static_cast<int64_t>(std::min(budget, static_cast<double>(kMaxDibPixels)));
}

const EmfBitmaps::Kept* EmfBitmaps::Find(size_t offset, uint8_t use, uint64_t variant) const {
    const auto found = records_.find(offset);
    if (found == records_.end()) return nullptr;
    for (const Entry& entry : found->second)
        if (entry.use == use && entry.variant == variant) return &entry.kept;
    return nullptr;
}

const EmfBitmaps::Kept* EmfBitmaps::Keep(size_t offset, uint8_t use, uint64_t variant, EmfBitmap bitmap,
                                         bool cutByBudget) {
    const int64_t pixels = PixelsOf(bitmap);
    if (pixels > Room()) return nullptr;
    used_ += pixels;
    std::list<Entry>& entries = records_[offset];
    entries.push_back({use, variant, {std::move(bitmap), cutByBudget}});
    return &entries.back().kept;
}

void EmfBitmaps::Forget(size_t offset, uint8_t use) {
    const auto found = records_.find(offset);
    if (found == records_.end()) return;
    found->second.remove_if([&](const Entry& entry) {
        const bool goes = entry.use == use || entry.use >= kDerived;
        if (goes) used_ -= PixelsOf(entry.kept.bitmap);
        return goes;
    });
}
