#include "platform/backend/EmfPlayer.h"

#include <uemf.h>

#include <QPainter>
#include <cmath>

#include "platform/backend/QtConvert.h"

// The scan has seen every record lie whole within the first layout.length
// bytes, each passing the checks of its own layout; the player reads each
// field through a view bounded by its record as well.
EmfPlayer::EmfPlayer(const std::vector<uint8_t>& bytes, const EmfLayout& layout)
    : bytes_(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(layout.length)) {
    records_.reserve(layout.records);
    for (size_t offset = 0; offset < bytes_.size();) {
        const auto emr = ScannedField<U_EMR>(bytes_, offset);
        records_.push_back({offset, emr.nSize, emr.iType});
        offset += emr.nSize;
    }
    const auto header = ScannedField<U_EMRHEADER>(bytes_, 0);
    // The frame in whole pixels of the reference device: the header holds
    // it in 0.01 mm, which a recording's own size only comes back from when
    // rounded, and a page drawn at its own size must map pixel on pixel.
    facts_.frame = QRectF(std::round(layout.frameLeft), std::round(layout.frameTop),
                          std::max(1.0, std::round(layout.frameWidth)), std::max(1.0, std::round(layout.frameHeight)));
    facts_.pixelsPerMillimetreX = static_cast<double>(header.szlDevice.cx) / header.szlMillimeters.cx;
    facts_.pixelsPerMillimetreY = static_cast<double>(header.szlDevice.cy) / header.szlMillimeters.cy;
    facts_.handles = header.nHandles;
}

EmfPlayer::~EmfPlayer() = default;

// The frame is mapped onto the rectangle, whatever its proportions, and
// nothing reaches outside it.
void EmfPlayer::Draw(QPainter& painter, const TRect& rect) const {
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
    const QRectF target = ToQRectF(rect);
    const QRectF& frame = facts_.frame;
    QTransform toTarget;
    toTarget.translate(target.left(), target.top());
    toTarget.scale(target.width() / frame.width(), target.height() / frame.height());
    toTarget.translate(-frame.left(), -frame.top());
    const QTransform onto = toTarget * painter.worldTransform();
    bitmaps_.SetBudget(EmfBitmaps::BudgetFor(std::abs(onto.determinant()) * frame.width() * frame.height()));
    EmfPlayback playback(painter, facts_, onto, bitmaps_);
    for (const Record& record : records_)
        playback.Play(EmfRecordView(bytes_.data() + record.offset, record.size, record.type), record.offset);
}
