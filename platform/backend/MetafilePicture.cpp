#include "platform/backend/MetafilePicture.h"

#include <stdexcept>

std::unique_ptr<MetafilePicture> MetafilePicture::FromEmf(const std::vector<uint8_t>&) {
    throw std::logic_error("drawing a metafile is not built yet");
}
