#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The drawable form of an enhanced metafile, made once from its bytes and
// kept with the metafile. Qt-free on purpose: the class library's metafile
// holds it by pointer.
class MetafilePicture {
public:
    virtual ~MetafilePicture() = default;

    // None when the image cannot be turned into a picture; drawing such a
    // metafile draws nothing.
    static std::unique_ptr<MetafilePicture> FromEmf(const std::vector<uint8_t>& bytes);
};
