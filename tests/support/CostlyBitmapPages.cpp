/*
 * Builds metafile pages that are small in bytes but costly or awkward to draw: bitmaps announcing
 * tens of millions of pixels behind a few bytes of data, and blits whose origins lie at the ends
 * of the 32-bit range. Each builder starts an EmfBuilder of the common page size, adds records
 * made by the uemf library and returns the finished bytes. JPEG data comes from one tiny picture
 * with a rewritten size; headers and colour tables come from Info, and masks are appended to
 * finished records by WithMask. CostlyBitmapPages gathers the pages under names, with the default
 * counts.
 */
#include "tests/support/CostlyBitmapPages.h"

#include <uemf.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "tests/support/EmfBuilder.h"

namespace {

// A black picture of 8 x 8 pixels as a JPEG encoder writes it.
const uint8_t kBlackJpeg[] = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x01, 0x00, 0x60, 0x00, 0x60, 0x00,
    0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x10, 0x0B, 0x0C, 0x0E, 0x0C, 0x0A, 0x10, 0x0E, 0x0D, 0x0E, 0x12, 0x11, 0x10,
    0x13, 0x18, 0x28, 0x1A, 0x18, 0x16, 0x16, 0x18, 0x31, 0x23, 0x25, 0x1D, 0x28, 0x3A, 0x33, 0x3D, 0x3C, 0x39, 0x33,
    0x38, 0x37, 0x40, 0x48, 0x5C, 0x4E, 0x40, 0x44, 0x57, 0x45, 0x37, 0x38, 0x50, 0x6D, 0x51, 0x57, 0x5F, 0x62, 0x67,
    0x68, 0x67, 0x3E, 0x4D, 0x71, 0x79, 0x70, 0x64, 0x78, 0x5C, 0x65, 0x67, 0x63, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00,
    0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xC4, 0x00, 0x1F, 0x00, 0x00, 0x01, 0x05, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
    0x0A, 0x0B, 0xFF, 0xC4, 0x00, 0xB5, 0x10, 0x00, 0x02, 0x01, 0x03, 0x03, 0x02, 0x04, 0x03, 0x05, 0x05, 0x04, 0x04,
    0x00, 0x00, 0x01, 0x7D, 0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33,
    0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83, 0x84,
    0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5,
    0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6,
    0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6,
    0xE7, 0xE8, 0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFF, 0xDA, 0x00, 0x08, 0x01,
    0x01, 0x00, 0x00, 0x3F, 0x00, 0xF3, 0xFA, 0xFF, 0xD9,
};

// Squared, this is 32,490,000 pixels, announced by a JPEG of a few hundred bytes.
constexpr int32_t kHugePicture = 5700;

// The picture with its frame header announcing another size.
std::vector<uint8_t> JpegAnnouncing(int32_t width, int32_t height) {
    std::vector<uint8_t> bytes(std::begin(kBlackJpeg), std::end(kBlackJpeg));
    // Looks for the baseline frame header, marker FF C0. The bound keeps all eight bytes after the
    // marker's first one inside the data.
    for (size_t i = 0; i + 8 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            // After the marker come two length bytes and one for the precision, then height and
            // width, high byte first. 5700 is 0x1644, so it is written as 0x16, 0x44. The coded
            // image data stays that of 8 x 8 pixels.
            bytes[i + 5] = static_cast<uint8_t>(height >> 8), bytes[i + 6] = static_cast<uint8_t>(height);
            bytes[i + 7] = static_cast<uint8_t>(width >> 8), bytes[i + 8] = static_cast<uint8_t>(width);
            break;
        }
    return bytes;
}

// The records' bounds include their right and bottom edges, so callers pass x + w - 1 and y + h -
// 1.
U_RECTL Box(int32_t l, int32_t t, int32_t r, int32_t b) { return U_RECTL{l, t, r, b}; }

// A bitmap's header and colour table as the records hold them.
struct Info {
    // Allocated by the library with malloc and owned here, hence the free in the destructor and
    // the deleted copies: two owners would free it twice.
    PU_BITMAPINFO info;
    Info(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t imageBytes,
         std::vector<U_RGBQUAD> colours = {}) {
        // The number of colours goes into the header as well, and Bytes relies on it to tell how
        // long the table is.
        const U_BITMAPINFOHEADER header = bitmapinfoheader_set(width, height, 1, bits, compression, imageBytes, 0, 0,
                                                               static_cast<uint32_t>(colours.size()), 0);
        info = bitmapinfo_set(header, colours.empty() ? nullptr : colours.data());
    }
    ~Info() { std::free(info); }
    Info(const Info&) = delete;
    Info& operator=(const Info&) = delete;
    // The header's 40 bytes plus 4 for each colour: 48 with two colours, 40 for a JPEG without a
    // table.
    uint32_t Bytes() const {
        return static_cast<uint32_t>(sizeof(U_BITMAPINFOHEADER) + info->bmiHeader.biClrUsed * sizeof(U_RGBQUAD));
    }
};

// The order is the pixel value: 0 is white and 1 is red here, so a run of colour 1 draws red. In
// the mask's table below, a clear bit is black and a set one white.
const std::vector<U_RGBQUAD> kWhiteRed = {rgbquad_set(255, 255, 255, 0), rgbquad_set(255, 0, 0, 0)};
const std::vector<U_RGBQUAD> kBlackWhite = {rgbquad_set(0, 0, 0, 0), rgbquad_set(255, 255, 255, 0)};

// The record with a mask bitmap appended, its place written into the four
// fields from fieldsAt on (the library's builders leave the source's
// pixels out when given a mask).
char* WithMask(char* record, size_t fieldsAt, const Info& mask, const std::vector<uint8_t>& bits) {
    // An EMF record holds its own length in bytes 4 to 7. It is read before the record grows,
    // because the mask goes right behind the old end.
    uint32_t size = 0;
    std::memcpy(&size, record + 4, 4);
    const uint32_t infoBytes = mask.Bytes();
    const uint32_t grown = size + infoBytes + static_cast<uint32_t>(bits.size());
    // The block may move, so the caller's pointer is no longer valid afterwards and only the
    // returned one may be used. The record must come from malloc, as the library's do.
    record = static_cast<char*>(std::realloc(record, grown));
    std::memcpy(record + size, mask.info, infoBytes);
    std::memcpy(record + size + infoBytes, bits.data(), bits.size());
    // Offset and length of the header, then of the pixels. For the 2 x 2 mask behind a record of S
    // bytes this is S, 48, S + 48, 8, and the record grows to S + 56. Record lengths must be
    // multiples of four, so the mask's bits have to be padded to that too.
    const uint32_t fields[4] = {size, infoBytes, size + infoBytes, static_cast<uint32_t>(bits.size())};
    std::memcpy(record + fieldsAt, fields, sizeof fields);
    std::memcpy(record + 4, &grown, 4);
    return record;
}

// 33,554,432 pixels in all, which two bytes of run data are enough to announce.
constexpr int32_t kRunWidth = 8192, kRunHeight = 4096;

// One run of 200 pixels of colour 1, in either depth's coding.
std::vector<uint8_t> OneRun(bool fourBits) { return {200, static_cast<uint8_t>(fourBits ? 0x11 : 0x01)}; }

// Scales the whole announced picture into the given box, so even a small box refers to all of its
// 5700 x 5700 pixels.
void StretchPicture(EmfBuilder& page, int32_t x, int32_t y, int32_t w, int32_t h) {
    std::vector<uint8_t> jpeg = JpegAnnouncing(kHugePicture, kHugePicture);
    const Info info(kHugePicture, kHugePicture, 0, U_BI_JPEG, static_cast<uint32_t>(jpeg.size()));
    page.Add(U_EMRSTRETCHDIBITS_set(Box(x, y, x + w - 1, y + h - 1), point32_set(x, y), point32_set(w, h),
                                    point32_set(0, 0), point32_set(kHugePicture, kHugePicture), U_DIB_RGB_COLORS,
                                    0xCC0020, info.info, static_cast<uint32_t>(jpeg.size()),
                                    reinterpret_cast<char*>(jpeg.data())));
}

}  // namespace

std::vector<uint8_t> RunLengthBitmapsOfTwoBytes(int count, bool fourBits) {
    EmfBuilder page(kCostlyPageWidth, kCostlyPageHeight);
    for (int i = 0; i < count; ++i) {
        // A count and a colour byte. With four bits the byte holds two pixels, so 0x11 stands for
        // colour 1 twice; with eight bits it is one index.
        std::vector<uint8_t> runs = OneRun(fourBits);
        const Info info(kRunWidth, kRunHeight, fourBits ? 4 : 8, fourBits ? U_BI_RLE4 : U_BI_RLE8,
                        static_cast<uint32_t>(runs.size()), kWhiteRed);
        // Run-length bitmaps begin with their bottom row, so only that row has the run. The first
        // bitmap spans y = -4055 to 40: nearly all of it lies above the page, and its 200 red
        // pixels show at y = 40, the next bitmap's at 90.
        const int32_t bottom = 40 + 50 * i, top = bottom - (kRunHeight - 1);
        page.Add(U_EMRSTRETCHDIBITS_set(Box(20, top, 20 + kRunWidth - 1, bottom), point32_set(20, top),
                                        point32_set(kRunWidth, kRunHeight), point32_set(0, 0),
                                        point32_set(kRunWidth, kRunHeight), U_DIB_RGB_COLORS, 0xCC0020, info.info,
                                        static_cast<uint32_t>(runs.size()), reinterpret_cast<char*>(runs.data())));
    }
    return page.Finish();
}

std::vector<uint8_t> RunLengthBitmapsReachingTheirCorners(int count) {
    std::vector<uint8_t> runs;
    auto band = [&runs] {
        for (int row = 0; row < 8; ++row) runs.insert(runs.end(), {255, 1, 0, 0});  // a run, then the next row
    };
    // Moves the position without drawing, by the escape 0, 2, across, up. Both distances are
    // single bytes, so longer ways are split: 7936 across takes 31 steps of 255 and one of 31.
    auto skip = [&runs](int32_t across, int32_t up) {
        while (across > 0 || up > 0) {
            const int32_t x = std::min(across, 255), y = std::min(up, 255);
            runs.insert(runs.end(), {0, 2, static_cast<uint8_t>(x), static_cast<uint8_t>(y)});
            across -= x, up -= y;
        }
    };
    // The bottom row: 255 pixels from the left, then 7936 skipped to column 8191, where one pixel
    // marks the right corner before the row ends.
    runs.insert(runs.end(), {255, 1});
    skip(kRunWidth - 1 - 255, 0);
    runs.insert(runs.end(), {1, 1, 0, 0});
    band();
    // The first band filled rows 1 to 8, so the position is row 9. Going up 4096 - 8 - 9 = 4079
    // rows leads to row 4088, and the second band fills 4088 to 4095, the topmost. With fewer rows
    // skipped the top corner would not be reached.
    skip(0, kRunHeight - 8 - 9);
    band();
    // The end-of-bitmap code.
    runs.insert(runs.end(), {0, 1});
    EmfBuilder page(kCostlyPageWidth, kCostlyPageHeight);
    const Info info(kRunWidth, kRunHeight, 8, U_BI_RLE8, static_cast<uint32_t>(runs.size()), kWhiteRed);
    // Each record shrinks the entire bitmap onto the full page, so both bands and the far corner
    // count for the drawing, not just one visible row.
    for (int i = 0; i < count; ++i)
        page.Add(U_EMRSTRETCHDIBITS_set(Box(0, 0, kCostlyPageWidth - 1, kCostlyPageHeight - 1), point32_set(0, 0),
                                        point32_set(kCostlyPageWidth, kCostlyPageHeight), point32_set(0, 0),
                                        point32_set(kRunWidth, kRunHeight), U_DIB_RGB_COLORS, 0xCC0020, info.info,
                                        static_cast<uint32_t>(runs.size()), reinterpret_cast<char*>(runs.data())));
    return page.Finish();
}

std::vector<uint8_t> JpegPicturesAnnouncingHugeSizes() {
    EmfBuilder page(kCostlyPageWidth, kCostlyPageHeight);
    // Sixteen pictures in a grid. The steps of 195 and 275 leave gaps of 15 around boxes of 180 x
    // 260, so none covers another.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) StretchPicture(page, 10 + 195 * column, 10 + 275 * row, 180, 260);
    return page.Finish();
}

std::vector<uint8_t> JpegPicturesOverThePage(int count) {
    EmfBuilder page(kCostlyPageWidth, kCostlyPageHeight);
    // All of them lie on the same full-page box, so every further one is drawn over the ones
    // before.
    for (int i = 0; i < count; ++i) StretchPicture(page, 0, 0, kCostlyPageWidth, kCostlyPageHeight);
    return page.Finish();
}

std::vector<uint8_t> TwoColourPatternFromHugePicture(int rectangles) {
    EmfBuilder page(kCostlyPageWidth, kCostlyPageHeight);
    std::vector<uint8_t> jpeg = JpegAnnouncing(kHugePicture, kHugePicture);
    const Info info(kHugePicture, kHugePicture, 0, U_BI_JPEG, static_cast<uint32_t>(jpeg.size()));
    uint32_t brush = 0;
    // The page's own handle table. The brush has to be entered there, so that its number agrees
    // with the other objects of the page when it is selected.
    auto* handles = static_cast<EMFHANDLES*>(page.Handles());
    page.Add(createmonobrush_set(&brush, handles, U_DIB_RGB_COLORS, info.info, static_cast<uint32_t>(jpeg.size()),
                                 reinterpret_cast<const char*>(jpeg.data())));
    page.Add(selectobject_set(brush, handles));
    // A monochrome brush brings no colours of its own: it paints in the text and background
    // colours set at the time of drawing, here red and yellow.
    page.Add(U_EMRSETTEXTCOLOR_set(colorref3_set(255, 0, 0))).Add(U_EMRSETBKCOLOR_set(colorref3_set(255, 255, 0)));
    page.NullPen();
    for (int i = 0; i < rectangles; ++i) {
        // Fifteen to a row, 40 apart: rectangle 16 is the second of the second row, at x = 60, y =
        // 60.
        const int32_t x = 20 + 40 * (i % 15), y = 20 + 40 * (i / 15);
        page.Rectangle(x, y, x + 21, y + 21);  // a null pen leaves the right and bottom edges out
    }
    return page.Finish();
}

std::vector<uint8_t> MaskBlitsOfHugeRunLengthBitmap(int count) {
    EmfBuilder page(kCostlyPageWidth, kCostlyPageHeight);
    const Info mask(32, 1, 1, U_BI_RGB, 4, kBlackWhite);
    // One row of 32 pixels, a bit each: the left sixteen are set and the right sixteen clear. It
    // fills exactly the four bytes a bitmap row is padded to.
    const std::vector<uint8_t> maskBits = {0xFF, 0xFF, 0x00, 0x00};
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> runs = OneRun(false);
        const Info info(kRunWidth, kRunHeight, 8, U_BI_RLE8, static_cast<uint32_t>(runs.size()), kWhiteRed);
        // As in the run-length page, just the lowest row carries the run, here at y = 100, 200 and
        // so on. The mask's origin of -4095 turns that row, 4095 down from the top, into mask row
        // 0.
        const int32_t bottom = 100 + 100 * i, top = bottom - (kRunHeight - 1);
        // Copy where the mask is set, keep what lies below where it is clear;
        // the mask's one row lies along the bitmap's bottom one.
        char* record = U_EMRMASKBLT_set(
            Box(20, top, 20 + kRunWidth - 1, bottom), point32_set(20, top), point32_set(kRunWidth, kRunHeight),
            point32_set(0, 0), xform_set(1, 0, 0, 1, 0, 0), colorref3_set(255, 255, 255), U_DIB_RGB_COLORS,
            point32_set(0, -(kRunHeight - 1)), U_DIB_RGB_COLORS, 0xAACC0020, info.info,
            static_cast<uint32_t>(runs.size()), reinterpret_cast<char*>(runs.data()), nullptr, 0, nullptr);
        // The builder was given no mask, so the four mask fields, which start at offBmiMask, are
        // filled in afterwards.
        page.Add(WithMask(record, offsetof(U_EMRMASKBLT, offBmiMask), mask, maskBits));
    }
    return page.Finish();
}

std::vector<uint8_t> BlitWithOriginAt(EndBlit blit, EndOrigin origin, int32_t value) {
    EmfBuilder page(kCostlyPageWidth, kCostlyPageHeight);
    // Two pixels of three bytes in the order blue, green, red, then two bytes of padding, as each
    // row must fill a multiple of four.
    std::vector<uint8_t> red = {0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};  // two rows of two
    const Info info(2, 2, 24, U_BI_RGB, static_cast<uint32_t>(red.size()));
    const Info mask(2, 2, 1, U_BI_RGB, 8, kBlackWhite);
    const std::vector<uint8_t> clear(8, 0);  // all black: keeps what lies below, where it is read
    // Just one of the two origins gets the value, in both coordinates; the other stays at 0, 0. At
    // INT32_MAX, adding even the bitmap's two pixels passes the 32-bit range.
    const U_POINTL source = origin == EndOrigin::Source ? point32_set(value, value) : point32_set(0, 0);
    const U_POINTL maskAt = origin == EndOrigin::Mask ? point32_set(value, value) : point32_set(0, 0);
    const U_XFORM identity = xform_set(1, 0, 0, 1, 0, 0);
    if (blit == EndBlit::Mask) {
        char* record = U_EMRMASKBLT_set(Box(100, 100, 299, 299), point32_set(100, 100), point32_set(200, 200), source,
                                        identity, colorref3_set(255, 255, 255), U_DIB_RGB_COLORS, maskAt,
                                        U_DIB_RGB_COLORS, 0xAACC0020, info.info, static_cast<uint32_t>(red.size()),
                                        reinterpret_cast<char*>(red.data()), nullptr, 0, nullptr);
        page.Add(WithMask(record, offsetof(U_EMRMASKBLT, offBmiMask), mask, clear));
    } else {
        // Upper left, upper right and lower left; the fourth corner follows as 300, 300. The
        // parallelogram is thus the same 200 x 200 square that the mask blit fills.
        U_POINTL corners[3] = {point32_set(100, 100), point32_set(300, 100), point32_set(100, 300)};
        char* record = U_EMRPLGBLT_set(Box(100, 100, 299, 299), corners, source, point32_set(2, 2), identity,
                                       colorref3_set(255, 255, 255), U_DIB_RGB_COLORS, maskAt, U_DIB_RGB_COLORS,
                                       info.info, static_cast<uint32_t>(red.size()),
                                       reinterpret_cast<char*>(red.data()), nullptr, 0, nullptr);
        page.Add(WithMask(record, offsetof(U_EMRPLGBLT, offBmiMask), mask, clear));
    }
    return page.Finish();
}

// Builds all pages anew on each call. The origin cases pair each kind of blit with one end of the
// range for the source and the other end for the mask.
std::vector<CostlyPage> CostlyBitmapPages() {
    return {
        {"runLengthBitmapsOfTwoBytes", RunLengthBitmapsOfTwoBytes()},
        {"runLengthBitmapsReachingTheirCorners", RunLengthBitmapsReachingTheirCorners()},
        {"jpegPicturesAnnouncingHugeSizes", JpegPicturesAnnouncingHugeSizes()},
        {"jpegPicturesOverThePage", JpegPicturesOverThePage()},
        {"twoColourPatternFromHugePicture", TwoColourPatternFromHugePicture()},
        {"maskBlitsOfHugeRunLengthBitmap", MaskBlitsOfHugeRunLengthBitmap()},
        {"maskBlitWithSourceAtInt32Min", BlitWithOriginAt(EndBlit::Mask, EndOrigin::Source, INT32_MIN)},
        {"maskBlitWithMaskAtInt32Max", BlitWithOriginAt(EndBlit::Mask, EndOrigin::Mask, INT32_MAX)},
        {"parallelogramWithSourceAtInt32Max", BlitWithOriginAt(EndBlit::Parallelogram, EndOrigin::Source, INT32_MAX)},
        {"parallelogramWithMaskAtInt32Min", BlitWithOriginAt(EndBlit::Parallelogram, EndOrigin::Mask, INT32_MIN)},
    };
}
