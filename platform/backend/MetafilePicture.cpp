/*
 * Makes a player from the bytes and the layout ScanEmf found, or null when it found none.
 */
#include "platform/backend/MetafilePicture.h"

#include "platform/backend/EmfPlayer.h"
#include "platform/backend/EmfScan.h"

std::unique_ptr<MetafilePicture> MetafilePicture::FromEmf(const std::vector<uint8_t>& bytes) {
    const std::optional<EmfLayout> layout = ScanEmf(bytes);
    if (!layout) return nullptr;
    return std::make_unique<EmfPlayer>(bytes, *layout);
}
