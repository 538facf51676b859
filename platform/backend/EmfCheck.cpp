#include "platform/backend/EmfCheck.h"

#include <cstddef>
#include <cstring>
#include <limits>

extern "C" {
#include <uemf.h>
#include <uemf_endian.h>
#include <uemf_safe.h>
}

namespace {

// The record check reads size and type as they stand when told that the
// record is already in this machine's byte order (images are little-endian,
// and so is every machine this runs on); 0 would have it swap them first.
constexpr int RecordInMachineOrder = 1;

template <typename T>
T FieldAt(const uint8_t* data, size_t offset) {
    T value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

bool HeaderIsSound(const uint8_t* data, size_t size, uint32_t recordSize) {
    return recordSize >= U_SIZE_EMRHEADER_MIN &&
           FieldAt<uint32_t>(data, offsetof(U_EMRHEADER, dSignature)) == U_ENHMETA_SIGNATURE &&
           FieldAt<uint32_t>(data, offsetof(U_EMRHEADER, nBytes)) == size;
}

// The record check passes the types it does not know with a warning on the
// error stream for each record. Their size is checked before, and the
// player reads their fields within the record only, so they skip the check.
bool CheckKnowsType(uint32_t type) {
    switch (type) {
        case U_EMR_UNDEF69:
        case U_EMR_POLYTEXTOUTA:
        case U_EMR_POLYTEXTOUTW:
        case U_EMR_GLSRECORD:
        case U_EMR_GLSBOUNDEDRECORD:
        case U_EMR_DRAWESCAPE:
        case U_EMR_EXTESCAPE:
        case U_EMR_UNDEF107:
        case U_EMR_FORCEUFIMAPPING:
        case U_EMR_NAMEDESCAPE:
        case U_EMR_COLORCORRECTPALETTE:
        case U_EMR_SETICMPROFILEA:
        case U_EMR_SETICMPROFILEW:
        case U_EMR_UNDEF117:
        case U_EMR_SETLINKEDUFIS:
        case U_EMR_SETTEXTJUSTIFICATION:
        case U_EMR_COLORMATCHTOTARGETW:
            return false;
        default:
            return type >= U_EMR_MIN && type <= U_EMR_MAX;
    }
}

}  // namespace

bool EmfImageIsSound(const uint8_t* data, size_t size) { return WalkSoundEmf(data, size).has_value(); }

std::optional<EmfRecordWalk> WalkSoundEmf(const uint8_t* data, size_t size) {
    if (data == nullptr || size < U_SIZE_EMRHEADER_MIN ||
        size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    EmfRecordWalk walk;
    const char* start = reinterpret_cast<const char*>(data);
    const char* limit = start + size;
    const char* record = start;
    while (limit - record >= static_cast<ptrdiff_t>(sizeof(U_EMR))) {
        uint32_t recordSize = 0;
        uint32_t type = 0;
        if (!U_emf_record_sizeok(record, limit, &recordSize, &type, RecordInMachineOrder)) return std::nullopt;
        if (recordSize != FieldAt<uint32_t>(reinterpret_cast<const uint8_t*>(record), 4)) return std::nullopt;
        // Records are whole 32-bit words; a size of 0 would never move on.
        if (recordSize < sizeof(U_EMR) || recordSize % 4 != 0) return std::nullopt;
        const bool first = record == start;
        if (first != (type == U_EMR_HEADER)) return std::nullopt;
        if (first && !HeaderIsSound(data, size, recordSize)) return std::nullopt;
        if (CheckKnowsType(type) && !U_emf_record_safe(record)) return std::nullopt;
        ++walk.records;
        record += recordSize;
        if (type == U_EMR_EOF) {
            walk.length = static_cast<size_t>(record - start);
            return walk;
        }
    }
    return std::nullopt;
}

EmfHeaderFields ReadEmfHeaderFields(const uint8_t* data, size_t size) {
    EmfHeaderFields fields;
    if (data == nullptr || size < U_SIZE_EMRHEADER_MIN) return fields;
    const auto frame = FieldAt<U_RECTL>(data, offsetof(U_EMRHEADER, rclFrame));
    const auto device = FieldAt<U_SIZEL>(data, offsetof(U_EMRHEADER, szlDevice));
    const auto millimeters = FieldAt<U_SIZEL>(data, offsetof(U_EMRHEADER, szlMillimeters));
    fields.FrameLeft = frame.left;
    fields.FrameTop = frame.top;
    fields.FrameRight = frame.right;
    fields.FrameBottom = frame.bottom;
    fields.DevicePixelsX = device.cx;
    fields.DevicePixelsY = device.cy;
    fields.DeviceMillimetersX = millimeters.cx;
    fields.DeviceMillimetersY = millimeters.cy;
    return fields;
}
