#pragma once

#include <cstdint>

// The screen object: what the program needs to know of the display.
class TScreen {
public:
    // Logical pixels per inch of the primary screen; the application object
    // sets it from the display when it starts (96 until then, and under
    // Xvfb and the offscreen platform).
    int32_t PixelsPerInch = 96;
};

extern TScreen* Screen;
