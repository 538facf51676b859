#pragma once

#include <functional>

#include "tests/support/desktop/Image.h"

class TCanvas;

// Where the paper of the preview shows on the screen: its white inside, in
// the window's pixels. Whole when its frame is seen on all four sides.
struct PaperOnScreen {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Whole = false;
};

// Pages that the end-to-end tests and the benchmarks record say which they
// are by a row of black squares 10 mm wide near the top of the paper: one
// square on page 1, two on page 2, and so on up to Cycle, then one again.
// A screenshot tells them apart at any zoom that shows the page's top.
namespace PageMark {

inline constexpr int Cycle = 8;
// In tenths of a millimetre from the page's top left corner.
inline constexpr int Left = 200;
inline constexpr int Top = 200;
inline constexpr int Size = 100;
inline constexpr int Pitch = 150;
// The A4 paper the marks are read against.
inline constexpr int PaperWidth = 2100;
inline constexpr int PaperLength = 2970;

inline int SquaresOf(int page) { return (page - 1) % Cycle + 1; }

// Draws page's mark; device turns tenths of a millimetre into the canvas's
// pixels.
void Draw(TCanvas& canvas, int page, const std::function<int(int)>& device);

// The number of squares on the paper as the screenshot shows it; 0 when
// the paper shows none (no page drawn, or its top out of sight).
int Read(const Image& shot, const PaperOnScreen& paper);

}  // namespace PageMark
