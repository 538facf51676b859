// Pages of a few kilobytes whose bitmaps announce far more than their bytes
// hold, or whose blits reach the ends of the coordinate range: each draws
// what its bytes hold, the same again on a repaint.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/classlib/Bitmap.h"
#include "platform/classlib/Metafile.h"
#include "tests/support/CostlyBitmapPages.h"

namespace {

constexpr TColor kRed = 0x0000FF, kYellow = 0x00FFFF;
constexpr TColor kInk = 0xFFFFFFFF;  // anything but the white below

// One pixel to look at on the drawn page and the colour it must have.
struct Expected {
    int32_t x, y;
    TColor color;
};

// The run of 200 red pixels from x = 20 along the row, nothing beyond it.
std::vector<Expected> RunAlong(int32_t y) {
    // From 20, 200 pixels end at 219, so 220 is the first one past the run. The sample one row
    // higher catches a run that is drawn too tall or too high.
    return {{20, y, kRed}, {120, y, kRed}, {219, y, kRed}, {220, y, clWhite}, {120, y - 1, clWhite}};
}

// Gives five samples for each run. With 20 runs, a first row of 40 and a step of 50, the rows are
// 40, 90 and so on up to 990.
std::vector<Expected> Runs(int count, int32_t first, int32_t every) {
    std::vector<Expected> all;
    for (int i = 0; i < count; ++i)
        for (const Expected& e : RunAlong(first + every * i)) all.push_back(e);
    return all;
}

// The mask's first 16 pixels copy the run, its second 16 keep the white
// below; beyond the mask the run is copied again.
std::vector<Expected> MaskedRuns(int count) {
    std::vector<Expected> all;
    for (int i = 0; i < count; ++i) {
        // Four runs lie on rows 100, 200, 300 and 400. Along each, columns 20 to 35 are copied, 36
        // to 51 stay white and 52 to 219 are copied again, so the samples sit on both sides of
        // each change.
        const int32_t y = 100 + 100 * i;
        for (const Expected& e : std::vector<Expected>{{20, y, kRed},
                                                       {35, y, kRed},
                                                       {36, y, clWhite},
                                                       {51, y, clWhite},
                                                       {52, y, kRed},
                                                       {219, y, kRed},
                                                       {220, y, clWhite},
                                                       {100, y - 1, clWhite}})
            all.push_back(e);
    }
    return all;
}

std::vector<Expected> PictureCells() {
    std::vector<Expected> all;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            // The pictures stand 195 apart across and 275 apart down, so the last one starts at
            // 595, 835. Each is sampled at two points on its top row, which must hold ink, at a
            // point inside that stays white, and in the gap before its right neighbour.
            const int32_t x = 10 + 195 * column, y = 10 + 275 * row;
            all.push_back({x, y, kInk});
            all.push_back({x + 179, y, kInk});
            all.push_back({x + 90, y + 130, clWhite});
            all.push_back({x + 185, y, clWhite});
        }
    return all;
}

TEST(CostlyBitmapPageTest, EachPageDrawsWhatItsBytesHold) {
    // Each entry pairs the bytes of one page with the pixels to check. The entries with an origin
    // at the end of the range differ in what they expect: a source origin out there leaves the
    // target white, while a mask origin out there still gives the red square, since pixels beyond
    // the mask are copied, as in MaskedRuns. Where the samples include 299 and 300, they mark the
    // last red pixel and the first white one.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<Expected> expected;
    } cases[] = {
        {"run-length bitmaps of two bytes", RunLengthBitmapsOfTwoBytes(), Runs(20, 40, 50)},
        {"four-bit run-length bitmaps of two bytes", RunLengthBitmapsOfTwoBytes(3, true), Runs(3, 40, 50)},
        {"run-length bitmaps reaching their corners",
         RunLengthBitmapsReachingTheirCorners(),
         {{10, 1122, kRed}, {10, 0, kRed}, {400, 560, clWhite}, {40, 1122, clWhite}, {40, 0, clWhite}}},
        {"pictures announcing huge sizes", JpegPicturesAnnouncingHugeSizes(), PictureCells()},
        {"pictures over the page", JpegPicturesOverThePage(), {{0, 0, kInk}, {793, 0, kInk}, {400, 560, clWhite}}},
        {"two-colour pattern from a huge picture",
         TwoColourPatternFromHugePicture(),
         {{20, 20, kRed},
          {39, 39, kYellow},
          {40, 30, clWhite},
          {599, 799, kYellow},
          {600, 790, clWhite},
          {590, 800, clWhite}}},
        {"mask blits of a huge run-length bitmap", MaskBlitsOfHugeRunLengthBitmap(), MaskedRuns(4)},
        {"mask blit, source at the lowest origin",
         BlitWithOriginAt(EndBlit::Mask, EndOrigin::Source, INT32_MIN),
         {{200, 200, clWhite}}},
        {"mask blit, source at the highest origin",
         BlitWithOriginAt(EndBlit::Mask, EndOrigin::Source, INT32_MAX),
         {{200, 200, clWhite}}},
        {"mask blit, mask at the lowest origin",
         BlitWithOriginAt(EndBlit::Mask, EndOrigin::Mask, INT32_MIN),
         {{100, 100, kRed}, {200, 200, kRed}, {299, 299, kRed}, {300, 300, clWhite}}},
        {"mask blit, mask at the highest origin",
         BlitWithOriginAt(EndBlit::Mask, EndOrigin::Mask, INT32_MAX),
         {{200, 200, kRed}}},
        {"parallelogram, source at the lowest origin",
         BlitWithOriginAt(EndBlit::Parallelogram, EndOrigin::Source, INT32_MIN),
         {{200, 200, clWhite}}},
        {"parallelogram, source at the highest origin",
         BlitWithOriginAt(EndBlit::Parallelogram, EndOrigin::Source, INT32_MAX),
         {{200, 200, clWhite}}},
        {"parallelogram, mask at the lowest origin",
         BlitWithOriginAt(EndBlit::Parallelogram, EndOrigin::Mask, INT32_MIN),
         {{100, 100, kRed}, {200, 200, kRed}, {299, 299, kRed}, {300, 300, clWhite}}},
        {"parallelogram, mask at the highest origin",
         BlitWithOriginAt(EndBlit::Parallelogram, EndOrigin::Mask, INT32_MAX),
         {{200, 200, kRed}}},
    };
    for (const auto& test : cases) {
        // The two traces add the page and the drawing to a failure message, which otherwise shows
        // only a position and colours.
        SCOPED_TRACE(test.name);
        TMetafile metafile;
        metafile.SetBytes(test.bytes);
        // Ends the whole test, so nothing is drawn from bytes that gave no picture; the remaining
        // pages are then not tried.
        ASSERT_NE(metafile.Picture(), nullptr);
        // Both rounds use the same metafile, so anything it keeps from the first drawing is in
        // play during the second and must not change the result.
        for (const char* drawing : {"first drawing", "repaint"}) {
            SCOPED_TRACE(drawing);
            // A new white bitmap for each round; with a shared one, pixels from the first drawing
            // could hide a repaint that draws nothing.
            TBitmap bitmap;
            bitmap.SetSize(kCostlyPageWidth, kCostlyPageHeight);
            // The target is the whole bitmap, so the sample positions can be read from it
            // directly.
            bitmap.Canvas()->StretchDraw(Rect(0, 0, kCostlyPageWidth, kCostlyPageHeight), metafile);
            for (const Expected& e : test.expected) {
                // This value is a marker and is not compared with the pixel. The pictures' exact
                // colours are left open, and the pixel only has to differ from white.
                if (e.color == kInk)
                    EXPECT_NE(bitmap.Pixel(e.x, e.y), clWhite) << "at " << e.x << ", " << e.y;
                else
                    EXPECT_EQ(bitmap.Pixel(e.x, e.y), e.color) << "at " << e.x << ", " << e.y;
            }
        }
    }
}

}  // namespace
