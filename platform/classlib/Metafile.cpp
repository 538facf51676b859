#include "platform/classlib/Metafile.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/backend/EmfCheck.h"
#include "platform/backend/MetafilePicture.h"
#include "platform/classlib/Exception.h"
#include "platform/classlib/Stream.h"

namespace {

// What a stream must show before its bytes are taken as an enhanced image.
constexpr int32_t HeaderBytes = TMetafile::HeaderBytes;
constexpr size_t SignatureOffset = 40;
constexpr size_t SizeOffset = 48;
constexpr uint32_t HeaderRecordType = 1;
constexpr uint8_t Signature[4] = {0x20, 0x45, 0x4D, 0x46};  // " EMF"

uint32_t U32At(const uint8_t* bytes, size_t offset) {
    uint32_t value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

bool LooksEnhanced(const uint8_t* header) {
    return U32At(header, 0) == HeaderRecordType && std::memcmp(header + SignatureOffset, Signature, 4) == 0;
}

// Frame length (0.01 mm) in pixels of the reference device; 0 for a header
// without a device size in millimetres.
int32_t FrameInPixels(int32_t frameFrom, int32_t frameTo, int32_t devicePixels, int32_t deviceMillimeters) {
    if (deviceMillimeters == 0) return 0;
    const double pixels = (static_cast<double>(frameTo) - frameFrom) * devicePixels / (deviceMillimeters * 100.0);
    const double rounded = std::round(pixels);
    if (!(rounded >= std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (rounded > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}

}  // namespace

TMetafile::TMetafile() = default;

TMetafile::~TMetafile() = default;

int32_t TMetafile::Width() const {
    if (Empty()) return width_;
    const EmfHeaderFields h = ReadEmfHeaderFields(bytes_.data(), bytes_.size());
    return FrameInPixels(h.FrameLeft, h.FrameRight, h.DevicePixelsX, h.DeviceMillimetersX);
}

int32_t TMetafile::Height() const {
    if (Empty()) return height_;
    const EmfHeaderFields h = ReadEmfHeaderFields(bytes_.data(), bytes_.size());
    return FrameInPixels(h.FrameTop, h.FrameBottom, h.DevicePixelsY, h.DeviceMillimetersY);
}

void TMetafile::SetWidth(int32_t value) { width_ = value; }

void TMetafile::SetHeight(int32_t value) { height_ = value; }

void TMetafile::SetBytes(std::vector<uint8_t> bytes) {
    if (!EmfImageIsSound(bytes.data(), bytes.size())) throw EInvalidGraphic();
    Clear();
    bytes_ = std::move(bytes);
}

void TMetafile::Clear() {
    bytes_.clear();
    picture_.reset();
    pictureTried_ = false;
}

void TMetafile::SaveToStream(TStream& stream) const {
    if (Empty()) return;
    stream.WriteBuffer(bytes_.data(), static_cast<int32_t>(bytes_.size()));
}

// Only enhanced images are taken. Anything else would be a placeable
// Windows metafile, which no report file holds and which this class does
// not read: it is refused as invalid.
void TMetafile::LoadFromStream(TStream& stream) {
    const int32_t start = stream.Position();
    const int64_t remaining = static_cast<int64_t>(stream.Size()) - start;
    if (remaining <= HeaderBytes) throw EInvalidGraphic();
    uint8_t header[HeaderBytes];
    stream.ReadBuffer(header, HeaderBytes);
    if (!LooksEnhanced(header)) throw EInvalidGraphic();
    const uint32_t imageSize = U32At(header, SizeOffset);
    if (imageSize < static_cast<uint32_t>(HeaderBytes)) throw EInvalidGraphic();
    // A damaged header can announce any size: what the stream cannot hold
    // is a read error before anything of that size is allocated.
    if (imageSize > remaining) throw EReadError();
    std::vector<uint8_t> bytes(imageSize);
    std::memcpy(bytes.data(), header, HeaderBytes);
    stream.ReadBuffer(bytes.data() + HeaderBytes, static_cast<int32_t>(imageSize - HeaderBytes));
    SetBytes(std::move(bytes));
}

uint32_t TMetafile::AnnouncedSize(const uint8_t* header) {
    return LooksEnhanced(header) ? U32At(header, SizeOffset) : 0;
}

MetafilePicture* TMetafile::Picture() const {
    if (!pictureTried_ && !Empty()) {
        picture_ = MetafilePicture::FromEmf(bytes_);
        pictureTried_ = true;
    }
    return picture_.get();
}
