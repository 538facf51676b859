/*
 * Decides whether an image may be drawn and measures its frame for the drawing. The byte bound
 * comes first, then one walk over the records, and only after that are header fields read, because
 * ScannedField copies bytes with no bounds check of its own.
 */
#include "platform/backend/EmfScan.h"

#include <uemf.h>

#include <cstddef>

#include "platform/backend/EmfCheck.h"

namespace {

// Fills in the frame from the header; false when it holds no area or the
// reference device has no size.
bool TakeFrame(const std::vector<uint8_t>& bytes, EmfLayout& layout) {
    const auto frame = ScannedField<U_RECTL>(bytes, offsetof(U_EMRHEADER, rclFrame));
    const auto device = ScannedField<U_SIZEL>(bytes, offsetof(U_EMRHEADER, szlDevice));
    const auto millimetres = ScannedField<U_SIZEL>(bytes, offsetof(U_EMRHEADER, szlMillimeters));
    if (device.cx <= 0 || device.cy <= 0 || millimetres.cx <= 0 || millimetres.cy <= 0) return false;
    // The frame is in hundredths of a millimetre. A device of 1920 pixels over 508 mm turns a
    // frame 2540 wide into 1920 / 50800 * 2540 = 96 pixels.
    const double perHundredthX = device.cx / (millimetres.cx * 100.0);
    const double perHundredthY = device.cy / (millimetres.cy * 100.0);
    layout.frameLeft = frame.left * perHundredthX;
    layout.frameTop = frame.top * perHundredthY;
    // Widened before subtracting, so edges far apart cannot overflow 32 bits.
    layout.frameWidth = (static_cast<double>(frame.right) - frame.left) * perHundredthX;
    layout.frameHeight = (static_cast<double>(frame.bottom) - frame.top) * perHundredthY;
    return layout.frameWidth > 0 && layout.frameHeight > 0;
}

}  // namespace

std::optional<EmfLayout> ScanEmf(const std::vector<uint8_t>& bytes) {
    if (bytes.size() > kMaxDrawnImageBytes) return std::nullopt;
    std::optional<EmfRecordWalk> walk = WalkSoundEmf(bytes.data(), bytes.size());
    if (!walk || walk->records > kMaxDrawnRecords) return std::nullopt;
    EmfLayout layout;
    if (!TakeFrame(bytes, layout)) return std::nullopt;
    layout.length = walk->length;
    layout.records = walk->records;
    return layout;
}
