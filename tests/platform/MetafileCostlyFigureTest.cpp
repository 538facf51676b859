// Pages of a few kilobytes whose figures once cost seconds or gigabytes to
// draw: each draws within its budgets, and what comes first still shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/classlib/Bitmap.h"
#include "platform/classlib/Metafile.h"
#include "tests/support/CostlyFigurePages.h"

namespace {

// A TColor holds blue in its high byte and red in its low one, so 0x800000 is a half-bright blue.
constexpr TColor kNavy = 0x800000, kBlack = 0;

// The metafile lives only during this call; the bitmap keeps the pixels, so the checks need
// nothing else. What the page leaves undrawn stays white, which the checks count as paper.
std::unique_ptr<TBitmap> DrawnOnPage(const std::vector<uint8_t>& bytes) {
    TMetafile metafile;
    metafile.SetBytes(bytes);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(kCostlyPageWidth, kCostlyPageHeight);
    bitmap->Canvas()->StretchDraw(Rect(0, 0, kCostlyPageWidth, kCostlyPageHeight), metafile);
    return bitmap;
}

// How many pixels of the box are other than white, and how many white.
std::pair<int, int> InkAndPaper(const TBitmap& bitmap, TRect box) {
    // The right and bottom edges are outside the box, as usual for a TRect, so the two counts add
    // up to width times height: 800 for a box from (96, 150) to (104, 250). Only exact white is
    // paper; a faintly smoothed edge already counts as ink.
    int ink = 0, paper = 0;
    for (int32_t y = box.Top; y < box.Bottom; ++y)
        for (int32_t x = box.Left; x < box.Right; ++x) (bitmap.Pixel(x, y) == clWhite ? paper : ink)++;
    return {ink, paper};
}

// The page is drawn at its own size: one device pixel is one pixel here.
TEST(MetafileCostlyFigureTest, FirstFiguresOfEachCostlyPageShow) {
    struct Spot {
        int32_t x, y;
        TColor color;
    };
    enum Kind { Inked, Blank, Striped };  // some of it drawn on; none; some drawn on, some white
    struct Area {
        TRect box;
        Kind kind;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        // Compared exactly, without tolerance, because neighbouring pixels can differ on purpose:
        // the filled region expects navy at (2, 3) but white at (2, 4), and the exclusive-or clip
        // made of the same kind of rectangles expects just the reverse.
        std::vector<Spot> spots;
        // Used where the exact pixels are hard to foretell, such as outlines, dashes and letters;
        // only the presence of ink or paper matters.
        std::vector<Area> areas;
    } cases[] = {
        {"a path widened many times keeps its first outlines round the rectangle",
         WidenedRectanglePath(),
         {},
         {{Rect(96, 150, 104, 250), Inked}, {Rect(180, 180, 220, 220), Blank}, {Rect(500, 700, 700, 900), Blank}}},
        {"a wide pen keeps its first dashes, with gaps between them",
         DenselyDashedWidePen(),
         {},
         {{Rect(10, 10, 60, 60), Striped}}},
        {"the same pen's dashes piled up on one spot draw there",
         DashesPiledOnOneSpot(),
         {},
         {{Rect(20, 10, 140, 80), Inked}, {Rect(200, 200, 700, 1100), Blank}}},
        {"tall letters on one spot keep the first of them",
         TallLettersOnOneSpot(),
         {},
         {{Rect(100, 400, 160, 500), Inked}, {Rect(20, 1000, 700, 1100), Blank}}},
        {"a filled region of crossing rectangles keeps its first rows and columns",
         CrossingRegionFilled(),
         {{2, 3, kNavy}, {1, 0, kNavy}, {2, 4, clWhite}, {400, 5, kNavy}},
         {}},
        {"a clip made of crossing rectangles with the exclusive-or mode keeps them out",
         CrossingRegionClip(),
         {{2, 3, clWhite}, {1, 0, clWhite}, {2, 4, kNavy}, {400, 5, clWhite}},
         {}},
        {"rectangles up to the record cap over the whole frame cover it",
         RectanglesOverTheFrame(),
         {{400, 600, kNavy}, {0, 600, kBlack}, {400, 0, kBlack}},
         {}},
        {"their outlines alone frame it",
         RectangleOutlinesOverTheFrame(),
         {{400, 600, clWhite}, {0, 600, kBlack}, {400, 0, kBlack}},
         {}},
        {"rectangles on a frame far wider than the page cover its first pixels",
         RectanglesOnAFrameFarWiderThanThePage(),
         {{0, 600, kBlack}, {400, 600, clWhite}},
         {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each page is drawn once, and all its spots and areas are read from that one bitmap.
        const auto bitmap = DrawnOnPage(test.bytes);
        for (const Spot& spot : test.spots) EXPECT_EQ(bitmap->Pixel(spot.x, spot.y), spot.color) << spot.x << "," << spot.y;
        for (const Area& area : test.areas) {
            const auto [ink, paper] = InkAndPaper(*bitmap, area.box);
            // One comparison serves all three kinds: Inked and Striped need at least one drawn
            // pixel, Blank needs none at all.
            EXPECT_EQ(ink > 0, area.kind != Blank) << area.box.Left << "," << area.box.Top;
            // Stripes need white as well. In the 50 by 50 box, a pen drawn solid would give 2500
            // inked pixels and no paper, and fail here; a pen not drawn at all already fails the
            // check above.
            if (area.kind == Striped) {
                EXPECT_GT(paper, 0) << area.box.Left << "," << area.box.Top;
            }
        }
    }
}

}  // namespace
