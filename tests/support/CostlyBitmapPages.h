#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/CostlyPage.h"

// Pages whose bitmaps were the cost, or whose blits did arithmetic that
// overflowed.

// Run-length bitmaps announcing 8192 x 4096 pixels and holding two bytes:
// one run of 200 red pixels along the bottom row. Each is drawn one pixel
// on one, its bottom row at y = 40 + 50 i from x = 20 on.
std::vector<uint8_t> RunLengthBitmapsOfTwoBytes(int count = 20, bool fourBits = false);
// Run-length bitmaps announcing 8192 x 4096 pixels whose runs reach all of
// them in some 300 bytes: red bands 255 pixels wide along the bottom and top
// rows from the left, and a red pixel in the bottom right corner; each
// stretched over the whole page.
std::vector<uint8_t> RunLengthBitmapsReachingTheirCorners(int count = 20);
// Embedded JPEG pictures of 332 bytes whose header announces 5700 x 5700
// pixels, drawn in a grid of four by four cells of 180 x 260 pixels, the
// first at (10, 10), one every 195 across and 275 down. The bytes hold
// the picture's top rows at most: a sliver along each cell's top.
std::vector<uint8_t> JpegPicturesAnnouncingHugeSizes();
// The same pictures, each stretched over the whole page.
std::vector<uint8_t> JpegPicturesOverThePage(int count = 40);
// A two-colour pattern brush from such a picture, in red text on a yellow
// background (the rows its bytes hold dark, in the text colour; the rest in
// the background colour), then 300 rectangles of 20 x 20 pixels filled with
// it, one every 40 pixels in rows of 15 from (20, 20).
std::vector<uint8_t> TwoColourPatternFromHugePicture(int rectangles = 300);
// Mask blits of a run-length bitmap announcing 8192 x 4096 pixels whose
// bytes hold 200 red pixels along its bottom row, each drawn one pixel on
// one with its bottom row at y = 100 + 100 i from x = 20 on, through a mask
// of one row of 32 pixels whose second 16 keep what lies below.
std::vector<uint8_t> MaskBlitsOfHugeRunLengthBitmap(int count = 4);

// A mask blit or a parallelogram blit of a 2 x 2 red bitmap over (100, 100)
// to (300, 300), with the source's or the mask's origin at the given value
// on both axes.
enum class EndBlit : uint8_t { Mask, Parallelogram };
enum class EndOrigin : uint8_t { Source, Mask };
std::vector<uint8_t> BlitWithOriginAt(EndBlit blit, EndOrigin origin, int32_t value);

std::vector<CostlyPage> CostlyBitmapPages();
