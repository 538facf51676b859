#include "tests/support/desktop/PageMark.h"

#include "platform/classlib/Canvas.h"

namespace PageMark {

void Draw(TCanvas& canvas, int page, const std::function<int(int)>& device) {
    const TBrush before = canvas.Brush;
    canvas.Brush.Color = clBlack;
    canvas.Brush.Style = bsSolid;
    for (int square = 0; square < SquaresOf(page); ++square) {
        int left = Left + square * Pitch;
        canvas.FillRect(Rect(device(left), device(Top), device(left + Size), device(Top + Size)));
    }
    // Text drawn afterwards takes the brush as its background.
    canvas.Brush = before;
}

int Read(const Image& shot, const PaperOnScreen& paper) {
    if (paper.Width <= 0 || paper.Height <= 0) return 0;
    // The row through the middle of the squares, in the paper's scale; the
    // width gives it, as the paper may run on below the view.
    const int y = paper.Top + (Top + Size / 2) * paper.Width / PaperWidth;
    if (!paper.Whole && y >= paper.Top + paper.Height) return 0;
    if (!shot.Inside(paper.Left, y)) return 0;
    int squares = 0;
    bool inSquare = false;
    int run = 0;
    for (int x = paper.Left; x < paper.Left + paper.Width && x < shot.Width; ++x) {
        bool dark = Luma(shot.At(x, y)) < 96;
        run = dark ? run + 1 : 0;
        // A square is at least a few pixels wide at any zoom worth reading.
        if (run == 3 && !inSquare) {
            ++squares;
            inSquare = true;
        }
        if (!dark) inSquare = false;
    }
    return squares;
}

}  // namespace PageMark
