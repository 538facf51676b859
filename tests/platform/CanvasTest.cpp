/*
 * Draws on a 40 by 30 bitmap and compares the resulting pixels, fixing which edges each canvas
 * call includes. Shapes are checked as character pictures, larger figures and text by the box
 * around their ink, and colours by single pixels or counts. The tests begin with the bitmap white
 * and the canvas at its default pen and brush, and change only what they need. A test that draws
 * twice for a comparison first resizes to nothing and back, which wipes the image.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/classlib/Bitmap.h"
#include "platform/classlib/Canvas.h"

namespace {

// A small white image to draw on, with a way to see which pixels changed.
class CanvasTest : public ::testing::Test {
protected:
    CanvasTest() { bitmap.SetSize(40, 30); }

    TCanvas& canvas() { return *bitmap.Canvas(); }

    // The pixels of the rows y0..y1-1 and columns x0..x1-1, one character per
    // pixel: '#' black, '.' white, '?' anything else.
    std::vector<std::string> Picture(int x0, int y0, int x1, int y1) const {
        std::vector<std::string> rows;
        for (int y = y0; y < y1; ++y) {
            std::string row;
            for (int x = x0; x < x1; ++x) {
                const TColor c = bitmap.Pixel(x, y);
                row += c == clBlack ? '#' : c == clWhite ? '.' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The smallest rectangle holding every pixel that is not white.
    TRect InkBox() const {
        // Starts inside out so that the first inked pixel replaces all four sides. An image
        // without ink returns these values unchanged.
        TRect box{9999, 9999, -1, -1};
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x) {
                if (bitmap.Pixel(x, y) == clWhite) continue;
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                // Right and bottom lie one past the last inked pixel: ink in columns 4 to 23 gives
                // 4 and 24, a width of 20.
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
        return box;
    }

    // Only exact matches count, so a pixel blended with its background at the edge of a letter is
    // left out.
    int CountOf(TColor color) const {
        int count = 0;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x) count += bitmap.Pixel(x, y) == color;
        return count;
    }

    TBitmap bitmap;
};

TEST_F(CanvasTest, NewImageIsWhiteAndOutsideReadsInvalid) {
    EXPECT_EQ(CountOf(clWhite), 40 * 30);
    // The three reads are each one step outside; the last valid pixel is at column 39, row 29.
    EXPECT_EQ(bitmap.Pixel(-1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(bitmap.Pixel(40, 0), 0xFFFFFFFFu);
    EXPECT_EQ(bitmap.Pixel(0, 30), 0xFFFFFFFFu);
}

TEST_F(CanvasTest, ColoursKeepTheirByteOrder) {
    // A value with three different bytes reveals a swap: 0x00336699 with its outer bytes exchanged
    // would read back as 0x00996633.
    const TColor colours[] = {clRed, clBlue, 0x00336699, 0x0000FF00};
    int x = 0;
    for (TColor colour : colours) {
        canvas().Brush.Color = colour;
        canvas().FillRect(Rect(x, 0, x + 2, 2));
        EXPECT_EQ(bitmap.Pixel(x, 0), colour) << std::hex << colour;
        x += 2;
    }
}

TEST_F(CanvasTest, RectangleFramesInsideAndFillsTheInterior) {
    canvas().Brush.Color = clRed;
    // The right and bottom arguments are left out, so the frame covers columns 2 to 6 and rows 2
    // to 5. The picture starts at 1, 1 to show a white margin around it; the red inside appears as
    // '?'.
    canvas().Rectangle(2, 2, 7, 6);
    const std::vector<std::string> expected = {
        ".......",  //
        ".#####.",  //
        ".#???#.",  //
        ".#???#.",  //
        ".#####.",  //
        ".......",
    };
    EXPECT_EQ(Picture(1, 1, 8, 7), expected);
    EXPECT_EQ(bitmap.Pixel(3, 3), clRed);
}

TEST_F(CanvasTest, RectangleCornersInEitherOrderCoverTheSamePixels) {
    canvas().Rectangle(7, 6, 2, 2);
    const auto swapped = Picture(0, 0, 10, 10);
    // A resize keeps what fits, so the image must shrink to nothing before the second drawing, or
    // the first would still be there and hide a difference.
    bitmap.SetSize(0, 0);
    bitmap.SetSize(40, 30);
    canvas().Rectangle(2, 2, 7, 6);
    EXPECT_EQ(Picture(0, 0, 10, 10), swapped);
}

TEST_F(CanvasTest, WidePenStaysInsideTheRectangle) {
    canvas().Pen.Width = 2;
    canvas().Brush.Style = bsClear;
    // The shape covers 1 to 7 both ways. Two pixels of frame on each side grow inwards and leave a
    // 3 by 3 hole at 3 to 5.
    canvas().Rectangle(1, 1, 8, 8);
    const std::vector<std::string> expected = {
        ".........",  //
        ".#######.",  //
        ".#######.",  //
        ".##...##.",  //
        ".##...##.",  //
        ".##...##.",  //
        ".#######.",  //
        ".#######.",  //
        ".........",
    };
    EXPECT_EQ(Picture(0, 0, 9, 9), expected);
}

TEST_F(CanvasTest, ClearPenFillsOnePixelLessRightAndBelow) {
    canvas().Pen.Style = psClear;
    canvas().Brush.Color = clBlack;
    // With an outline this would cover columns 1 to 4 and rows 1 to 3; with a clear pen the fill
    // ends at column 3 and row 2.
    canvas().Rectangle(1, 1, 5, 4);
    const std::vector<std::string> expected = {
        "......",  //
        ".###..",  //
        ".###..",  //
        "......",  //
        "......",
    };
    EXPECT_EQ(Picture(0, 0, 6, 5), expected);
}

TEST_F(CanvasTest, FillRectCoversLeftToRightMinusOne) {
    canvas().Brush.Color = clBlack;
    canvas().FillRect(Rect(1, 1, 4, 3));
    canvas().FillRect(Rect(6, 1, 6, 3));  // empty: nothing
    canvas().Brush.Style = bsClear;
    canvas().FillRect(Rect(0, 4, 8, 6));  // clear brush: nothing
    const std::vector<std::string> expected = {
        "........",  //
        ".###....",  //
        ".###....",  //
        "........",  //
        "........",  //
        "........",
    };
    EXPECT_EQ(Picture(0, 0, 8, 6), expected);
}

TEST_F(CanvasTest, LineToLeavesOutTheEndPointSoJointsMeet) {
    canvas().MoveTo(1, 1);
    // Paints columns 1 to 4 only. The corner at 5, 1 is painted by the next line, which starts
    // there and covers rows 1 to 3.
    canvas().LineTo(5, 1);
    canvas().LineTo(5, 4);
    canvas().MoveTo(1, 3);
    canvas().LineTo(1, 3);  // zero length: nothing
    const std::vector<std::string> expected = {
        ".......",  //
        ".#####.",  //
        ".....#.",  //
        ".....#.",  //
        ".......",
    };
    EXPECT_EQ(Picture(0, 0, 7, 5), expected);
    EXPECT_EQ(canvas().PenPos.x, 1);
    EXPECT_EQ(canvas().PenPos.y, 3);
}

TEST_F(CanvasTest, DiagonalAndBackwardLinesAlsoStopBeforeTheEnd) {
    canvas().MoveTo(1, 1);
    canvas().LineTo(4, 4);
    canvas().MoveTo(8, 1);
    // Drawn leftwards, the line paints columns 8, 7 and 6 and leaves out 5: the end point is
    // dropped, not the rightmost one.
    canvas().LineTo(5, 1);
    const std::vector<std::string> expected = {
        ".........",  //
        ".#....###",  //
        "..#......",  //
        "...#.....",  //
        ".........",
    };
    EXPECT_EQ(Picture(0, 0, 9, 5), expected);
}

TEST_F(CanvasTest, DottedPenSkipsPixelsAndWidePenDrawsSolid) {
    canvas().Pen.Style = psDot;
    canvas().MoveTo(0, 1);
    canvas().LineTo(30, 1);
    canvas().Pen.Width = 3;
    canvas().MoveTo(0, 10);
    canvas().LineTo(30, 10);
    int dotted = 0, wide = 0;
    // The bounds are loose on purpose of the check: some of the 30 pixels must be drawn and some
    // skipped, without fixing the length of the dots.
    for (int x = 0; x < 30; ++x) dotted += bitmap.Pixel(x, 1) == clBlack;
    // Leaves two columns out at each end, where the shape of a wide line's end matters. The 26
    // columns from 2 to 27 must be black in both rows.
    for (int x = 2; x < 28; ++x) wide += bitmap.Pixel(x, 10) == clBlack && bitmap.Pixel(x, 9) == clBlack;
    EXPECT_GT(dotted, 5);
    EXPECT_LT(dotted, 25);
    EXPECT_EQ(wide, 26);
}

TEST_F(CanvasTest, HugeCoordinatesAreClippedNotStepped) {
    // The width is 4000000000, more than 32 signed bits hold, and walking such a line pixel by
    // pixel would take billions of steps.
    canvas().Ellipse(-2000000000, -2000000000, 2000000000, 2000000000);
    canvas().Rectangle(-2000000000, 5, 2000000000, 2000000000);
    canvas().MoveTo(-2000000000, -2000000000);
    canvas().LineTo(2000000000, 2000000000);
    // Row 5 is the rectangle's top edge and row 6 its white fill, which also covers the ellipse.
    // The diagonal comes last, so it is still visible at 10, 10.
    EXPECT_EQ(bitmap.Pixel(0, 5), clBlack);
    EXPECT_EQ(bitmap.Pixel(0, 6), clWhite);
    EXPECT_EQ(bitmap.Pixel(10, 10), clBlack);
}

TEST_F(CanvasTest, ClearPenDrawsNoLine) {
    canvas().Pen.Style = psClear;
    canvas().MoveTo(0, 0);
    canvas().LineTo(20, 20);
    EXPECT_EQ(CountOf(clWhite), 40 * 30);
}

TEST_F(CanvasTest, EllipseStaysInsideItsBox) {
    canvas().Brush.Color = clRed;
    // The box runs to 23 and 16, the last column and row inside it, and the outline must touch all
    // four sides.
    canvas().Ellipse(4, 3, 24, 17);
    const TRect ink = InkBox();
    EXPECT_EQ(ink.Left, 4);
    EXPECT_EQ(ink.Top, 3);
    EXPECT_EQ(ink.Right, 24);
    EXPECT_EQ(ink.Bottom, 17);
    EXPECT_EQ(bitmap.Pixel(14, 10), clRed);
    EXPECT_EQ(bitmap.Pixel(4, 10), clBlack);
    EXPECT_EQ(bitmap.Pixel(23, 10), clBlack);
    EXPECT_EQ(bitmap.Pixel(14, 3), clBlack);
    EXPECT_EQ(bitmap.Pixel(14, 16), clBlack);
    EXPECT_EQ(bitmap.Pixel(4, 3), clWhite);  // the box's corner lies outside
}

TEST_F(CanvasTest, TextStartsAtTheTopLeftOfItsCell) {
    // A filled cell would count as ink, so the brush is cleared to measure the letters alone.
    canvas().Brush.Style = bsClear;
    canvas().Font.Height = -16;
    canvas().TextOut(10, 8, "HHH");
    const TRect ink = InkBox();
    // A capital H of a 16-pixel em sits below the cell's internal leading,
    // starts at the pen point's column give or take its side bearing, and
    // stands about 11 pixels tall.
    EXPECT_GE(ink.Top, 8 + 1);
    EXPECT_LE(ink.Top, 8 + 5);
    EXPECT_GE(ink.Left, 10);
    EXPECT_LE(ink.Left, 12);
    EXPECT_NEAR(ink.Bottom - ink.Top, 12, 2);
}

TEST_F(CanvasTest, OpaqueBrushFillsTheTextCellClearBrushLeavesIt) {
    canvas().Font.Height = -12;
    canvas().Font.Color = clBlue;
    canvas().Brush.Color = clRed;
    canvas().TextOut(2, 2, "Wx");
    EXPECT_EQ(bitmap.Pixel(2, 2), clRed);  // top left of the cell
    EXPECT_GT(CountOf(clBlue), 10);
    EXPECT_EQ(bitmap.Pixel(1, 2), clWhite);

    canvas().Brush.Style = bsClear;
    // Drawn further down, clear of the first text, so that a white corner here can only mean that
    // the cell was not filled.
    canvas().TextOut(2, 18, "Wx");
    EXPECT_EQ(bitmap.Pixel(2, 18), clWhite);
}

TEST_F(CanvasTest, FontSizeInPointsFollowsTheImageResolution) {
    // 96 pixels per inch: 12 points are a 16-pixel em, the same as Height -16.
    auto inkHeight = [this](int32_t height, int32_t size) {
        // Wipes the letter of the previous call, which would otherwise widen the ink box.
        bitmap.SetSize(0, 0);
        bitmap.SetSize(40, 30);
        canvas().Brush.Style = bsClear;
        canvas().Font.Height = height;
        // A size of 0 leaves the height set just above in force. Otherwise the calls with 16 and
        // -16 would give the same letter, and the last check would fail. In points, 12 * 96 / 72
        // gives 16 pixels.
        canvas().Font.Size = size;
        canvas().TextOut(0, 0, "H");
        const TRect ink = InkBox();
        return std::make_pair(ink.Top, ink.Bottom);
    };
    EXPECT_EQ(inkHeight(0, 12), inkHeight(-16, 0));
    // A positive height is the whole cell, so its letters come out smaller.
    const auto cell = inkHeight(16, 0);
    const auto em = inkHeight(-16, 0);
    EXPECT_LT(cell.second - cell.first, em.second - em.first);
}

TEST_F(CanvasTest, ResizeKeepsWhatFitsAndWhitensTheRest) {
    canvas().Brush.Color = clBlack;
    canvas().FillRect(Rect(0, 0, 40, 30));
    // The old pixels stay black up to 39, 29, and columns 40 to 49 are new and white.
    bitmap.SetWidth(50);
    EXPECT_EQ(bitmap.Width(), 50);
    EXPECT_EQ(bitmap.Pixel(39, 29), clBlack);
    EXPECT_EQ(bitmap.Pixel(40, 0), clWhite);
    bitmap.SetHeight(0);
    canvas().Rectangle(0, 0, 10, 10);  // nothing to draw on, and no fault
    EXPECT_EQ(bitmap.Pixel(0, 0), 0xFFFFFFFFu);
}

}  // namespace
