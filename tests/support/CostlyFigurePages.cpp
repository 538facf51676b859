/*
 * Builds metafiles in memory that are simple to record but heavy to draw, and gathers them under
 * short names. A page starts from an EmfBuilder of its own, adds pens, brushes, fonts or clips
 * before the figures that use them, and ends in the bytes of Finish. Add frees the records it is
 * given, while pens and regions made here are freed here, once a record has copied them.
 */
#include "tests/support/CostlyFigurePages.h"

#include <uemf.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "tests/support/EmfBuilder.h"

namespace {

constexpr uint32_t kBlack = 0x000000, kNavy = 0x000080;

// The rows and columns of the crossing region, in device pixels.
std::vector<U_RECTL> CrossingRectangles() {
    std::vector<U_RECTL> rects;
    // For i = 299 the row spans y = 1108 to 1110 and the column x = 778 to 779, still inside the
    // page. Rows two pixels high step by three or four, columns one pixel wide by two or three, so
    // gaps remain and neighbours don't merge.
    for (int32_t i = 0; i < 300; ++i) {
        const int32_t y = 2 + i * 37 / 10;
        rects.push_back(U_RECTL{0, y, kCostlyPageWidth, y + 2});
        const int32_t x = 1 + i * 26 / 10;
        rects.push_back(U_RECTL{x, 0, x + 1, kCostlyPageHeight});
    }
    return rects;
}

// The returned block has its own copy of the rectangles, so the local list may go; the caller
// releases the block with std::free.
PU_RGNDATA CrossingRegion() {
    std::vector<U_RECTL> rects = CrossingRectangles();
    return rgndata_set(rgndataheader_set(static_cast<U_NUM_RECTL>(rects.size()),
                                         U_RECTL{0, 0, kCostlyPageWidth, kCostlyPageHeight}),
                       rects.data());
}

}  // namespace

std::vector<uint8_t> WidenedRectanglePath(int widenings) {
    EmfBuilder image(kCostlyPageWidth, kCostlyPageHeight);
    image.ExtPen(U_PS_GEOMETRIC | U_PS_SOLID, 4, kBlack).Brush(kNavy);
    image.Add(U_EMRBEGINPATH_set()).Rectangle(100, 100, 300, 300).Add(U_EMRENDPATH_set());
    // Widening needs a closed path and the geometric pen selected above. It replaces the path by
    // the outline of its stroke, so a further round works on a more complex path.
    for (int i = 0; i < widenings; ++i) image.Add(U_EMRWIDENPATH_set());
    image.Add(U_EMRFILLPATH_set(U_RECTL{0, 0, kCostlyPageWidth, kCostlyPageHeight}));
    return image.Finish();
}

namespace {

// The wide pen of one-pixel dashes selected into the image, then one
// polyline through the points.
std::vector<uint8_t> DashedWidePenAlong(EmfBuilder& image, const std::vector<U_POINTL>& points) {
    uint32_t handle = 0;
    U_STYLEENTRY style[2] = {1, 1};
    // Flat ends keep a dash one unit long; round or square ends would add half the width, 400
    // units, on both sides and cover the gaps.
    PU_EXTLOGPEN pen = extlogpen_set(U_PS_GEOMETRIC | U_PS_USERSTYLE | U_PS_ENDCAP_FLAT, 800, U_BS_SOLID,
                                     colorref3_set(0, 0, 0), 0, 2, style);
    image.Add(extcreatepen_set(&handle, static_cast<EMFHANDLES*>(image.Handles()), nullptr, 0, nullptr, pen));
    std::free(pen);
    image.Add(selectobject_set(handle, static_cast<EMFHANDLES*>(image.Handles())));
    image.Add(U_EMRPOLYLINE_set(U_RECTL{0, 0, kCostlyPageWidth, kCostlyPageHeight},
                                static_cast<uint32_t>(points.size()), points.data()));
    return image.Finish();
}

}  // namespace

std::vector<uint8_t> DenselyDashedWidePen() {
    EmfBuilder image(kCostlyPageWidth, kCostlyPageHeight);
    std::vector<U_POINTL> points;
    // The last point lies at y = 1089. The 99 legs of about 794 units make some 78,600 units of
    // line, hence about 39,300 dashes.
    for (int32_t i = 0; i < 100; ++i) points.push_back(point32_set(i % 2 ? kCostlyPageWidth : 0, i * 11));
    return DashedWidePenAlong(image, points);
}

std::vector<uint8_t> DashesPiledOnOneSpot() {
    EmfBuilder image(kCostlyPageWidth, kCostlyPageHeight);
    std::vector<U_POINTL> points;
    for (int32_t i = 0; i < 100; ++i) points.push_back(point32_set(i % 2 ? kCostlyPageWidth : 0, i * 11));
    // The two legs meeting at this point grow to about 4.2 million units, some 2.1 million dashes
    // apiece.
    points[9].x = 4195098;
    std::vector<uint8_t> bytes = DashedWidePenAlong(image, points);
    // The header's frame, in hundredths of a millimetre: some 1.3 km wide
    // and 30 cm tall.
    const U_RECTL frame{0, 0, 134238736, 29713};
    // For this size the builder wrote a frame of 21008 by 29713, so the height stays and the width
    // grows about 6390 times.
    std::memcpy(bytes.data() + offsetof(U_EMRHEADER, rclFrame), &frame, sizeof frame);
    return bytes;
}

std::vector<uint8_t> TallLettersOnOneSpot() {
    EmfBuilder image(kCostlyPageWidth, kCostlyPageHeight);
    image.Font(-1000, "Arial");
    image.Add(U_EMRSETBKMODE_set(U_TRANSPARENT));
    // Empty advances make Text record zeros, which keeps the letters at the origin.
    image.Text(0, 0, std::u16string(2000, u'M'), {});
    return image.Finish();
}

std::vector<uint8_t> CrossingRegionFilled() {
    EmfBuilder image(kCostlyPageWidth, kCostlyPageHeight);
    image.Brush(kNavy);
    PU_RGNDATA region = CrossingRegion();
    // The brush is the first object the image makes, the first handle.
    image.Add(U_EMRFILLRGN_set(U_RECTL{0, 0, kCostlyPageWidth, kCostlyPageHeight}, 1, region));
    std::free(region);
    return image.Finish();
}

std::vector<uint8_t> CrossingRegionClip() {
    EmfBuilder image(kCostlyPageWidth, kCostlyPageHeight);
    PU_RGNDATA region = CrossingRegion();
    image.Add(U_EMREXTSELECTCLIPRGN_set(U_RGN_XOR, region));
    std::free(region);
    // The default black pen would outline the page as well, hence the null pen.
    image.NullPen().Brush(kNavy).Rectangle(0, 0, kCostlyPageWidth, kCostlyPageHeight);
    return image.Finish();
}

std::vector<uint8_t> RectanglesOverTheFrame(int count) {
    EmfBuilder image(kCostlyPageWidth, kCostlyPageHeight);
    image.Brush(kNavy);
    for (int i = 0; i < count; ++i) image.Rectangle(0, 0, kCostlyPageWidth, kCostlyPageHeight);
    return image.Finish();
}

std::vector<uint8_t> RectangleOutlinesOverTheFrame(int count) {
    EmfBuilder image(kCostlyPageWidth, kCostlyPageHeight);
    image.Add(U_EMRSELECTOBJECT_set(U_NULL_BRUSH));
    for (int i = 0; i < count; ++i) image.Rectangle(0, 0, kCostlyPageWidth, kCostlyPageHeight);
    return image.Finish();
}

std::vector<uint8_t> RectanglesOnAFrameFarWiderThanThePage(int count) {
    // The frame is 794 * 700 = 555800 units wide; fitted to 794 pixels, 700 units make one pixel.
    EmfBuilder image(kCostlyPageWidth * 700, kCostlyPageHeight);
    image.Brush(kNavy);
    for (int i = 0; i < count; ++i) image.Rectangle(0, 0, 700, kCostlyPageHeight);
    return image.Finish();
}

std::vector<CostlyPage> CostlyFigurePages() {
    return {
        {"widened-path", WidenedRectanglePath()},
        {"dashes-wide-pen", DenselyDashedWidePen()},
        {"dashes-piled-on-one-spot", DashesPiledOnOneSpot()},
        {"tall-letters", TallLettersOnOneSpot()},
        {"crossing-region-filled", CrossingRegionFilled()},
        {"crossing-region-clip", CrossingRegionClip()},
        {"rectangles-over-frame", RectanglesOverTheFrame()},
        {"rectangle-outlines-over-frame", RectangleOutlinesOverTheFrame()},
        {"rectangles-on-far-wider-frame", RectanglesOnAFrameFarWiderThanThePage()},
    };
}
