#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/CostlyPage.h"

// Pages whose paths, strokes, letters, regions or many figures were the
// cost.

// A rectangle path widened again and again, then filled.
std::vector<uint8_t> WidenedRectanglePath(int widenings = 11);
// A pen 800 pixels wide whose user style is one-pixel dashes and gaps,
// along a zigzag of 100 points running to and fro across the page from
// its top to its bottom.
std::vector<uint8_t> DenselyDashedWidePen();
// The same pen and zigzag, one point of it far to the right, on a frame
// thousands of times wider than tall: its dashes, ten pixels wide on the
// page, pile up on a spot of 160 by 90 pixels.
std::vector<uint8_t> DashesPiledOnOneSpot();
// 2000 letters about 1000 pixels tall, all at one spot.
std::vector<uint8_t> TallLettersOnOneSpot();
// One region of 300 rows and 300 columns crossing each other, filled; or
// made the clip with the exclusive-or mode, and the page filled through it.
std::vector<uint8_t> CrossingRegionFilled();
std::vector<uint8_t> CrossingRegionClip();
// Rectangles up to the record cap, each over the whole frame; their
// outlines alone; or each over a strip of a frame hundreds of pages wide,
// one pixel wide on the page and as tall as it.
std::vector<uint8_t> RectanglesOverTheFrame(int count = 99000);
std::vector<uint8_t> RectangleOutlinesOverTheFrame(int count = 99000);
std::vector<uint8_t> RectanglesOnAFrameFarWiderThanThePage(int count = 99000);

std::vector<CostlyPage> CostlyFigurePages();
