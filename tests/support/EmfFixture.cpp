/*
 * Builds an enhanced metafile image in memory by appending field after field in file order.
 * MakeEmf first checks that the size asked for can be made of whole records, then writes them
 * through a Writer that appends to the vector it returns. Nothing is patched afterwards, so the
 * total size and the record count must be known before the header is written.
 */
#include "tests/support/EmfFixture.h"

#include <cstring>
#include <stdexcept>

namespace {

class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    void U32(uint32_t v) { Put(&v, 4); }
    void I32(int32_t v) { Put(&v, 4); }
    void U16(uint16_t v) { Put(&v, 2); }

private:
    void Put(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    std::vector<uint8_t>& out_;
};

constexpr uint32_t CommentHeaderBytes = 12;

}  // namespace

std::vector<uint8_t> MakeEmf(const EmfLayout& layout) {
    const uint32_t fixed = EmfHeaderRecordBytes + EmfEofRecordBytes;
    // The two fixed records take 108 + 20 = 128 bytes, and a comment record needs at least its own
    // 12. So 128 and 140 are accepted, while 132 and 136 are refused.
    if (layout.TotalBytes % 4 != 0 || layout.TotalBytes < fixed ||
        (layout.TotalBytes > fixed && layout.TotalBytes < fixed + CommentHeaderBytes))
        throw std::invalid_argument("no image of that size");
    const bool padded = layout.TotalBytes > fixed;
    std::vector<uint8_t> out;
    out.reserve(layout.TotalBytes);
    Writer w(out);
    // Header record.
    w.U32(1);
    w.U32(EmfHeaderRecordBytes);
    for (int32_t v : {0, 0, 100, 100}) w.I32(v);  // bounds in device pixels
    for (int32_t v : {layout.FrameLeft, layout.FrameTop, layout.FrameRight, layout.FrameBottom}) w.I32(v);
    w.U32(0x464D4520);  // " EMF"
    w.U32(0x10000);     // version
    w.U32(layout.TotalBytes);
    w.U32(padded ? 3 : 2);  // records
    w.U16(1);               // handles: the reserved one
    w.U16(0);
    w.U32(0);  // description length
    w.U32(0);  // description offset
    w.U32(0);  // palette entries
    w.I32(layout.DevicePixelsX);
    w.I32(layout.DevicePixelsY);
    w.I32(layout.DeviceMillimetersX);
    w.I32(layout.DeviceMillimetersY);
    w.U32(0);  // pixel format size
    w.U32(0);  // pixel format offset
    w.U32(0);  // no OpenGL
    w.I32(layout.DeviceMillimetersX * 1000);
    w.I32(layout.DeviceMillimetersY * 1000);
    if (padded) {
        // For a total of 160 the comment record takes 32 bytes: 12 for its three fields and 20 of
        // fill.
        const uint32_t size = layout.TotalBytes - fixed;
        w.U32(70);  // comment
        w.U32(size);
        w.U32(size - CommentHeaderBytes);
        out.resize(out.size() + size - CommentHeaderBytes, layout.Fill);
    }
    // End-of-file record without a palette.
    w.U32(14);
    w.U32(EmfEofRecordBytes);
    w.U32(0);
    w.U32(16);
    // The last field repeats the record's size, so that a reader can find the record from the end
    // of the image.
    w.U32(EmfEofRecordBytes);
    return out;
}
