#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TStream;
class MetafilePicture;  // backend: the picture made from the image for drawing

// An enhanced metafile: the bytes of one EMF image. Loading checks the image
// before it is taken; drawing turns it into a picture once and keeps it.
class TMetafile {
public:
    TMetafile();
    ~TMetafile();
    TMetafile(const TMetafile&) = delete;
    TMetafile& operator=(const TMetafile&) = delete;

    bool Enhanced = true;

    // In pixels: from the image's header once there is an image, else the
    // size set (which a metafile canvas takes as the frame of its recording).
    int32_t Width() const;
    int32_t Height() const;
    void SetWidth(int32_t value);
    void SetHeight(int32_t value);

    bool Empty() const { return bytes_.empty(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    // Takes a complete image; EInvalidGraphic when the checks refuse it.
    void SetBytes(std::vector<uint8_t> bytes);
    void Clear();

    // Writes the whole image and nothing else; nothing without a picture.
    void SaveToStream(TStream& stream) const;
    // Reads one image at the stream's position (see Metafile.cpp).
    void LoadFromStream(TStream& stream);

    // What LoadFromStream reads first of an image: its header.
    static constexpr int32_t HeaderBytes = 100;
    // The size the first HeaderBytes of an image announce, 0 when they are
    // no enhanced image's.
    static uint32_t AnnouncedSize(const uint8_t* header);

    // The drawable picture, made on first use; none when it cannot be made.
    MetafilePicture* Picture() const;

private:
    std::vector<uint8_t> bytes_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    mutable std::unique_ptr<MetafilePicture> picture_;
    mutable bool pictureTried_ = false;
};
