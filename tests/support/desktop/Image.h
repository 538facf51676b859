#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A picture read from the screen, 0xRRGGBB per pixel, rows from the top.
struct Image {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;

    bool Empty() const { return Width <= 0 || Height <= 0; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height; }
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

inline constexpr uint32_t PixelWhite = 0xFFFFFF;
inline constexpr uint32_t PixelBlack = 0x000000;

// Rough brightness, 0 to 255.
inline int Luma(uint32_t pixel) {
    return static_cast<int>((((pixel >> 16) & 0xFF) * 299 + ((pixel >> 8) & 0xFF) * 587 + (pixel & 0xFF) * 114) / 1000);
}

// Writes the picture as a binary PPM, for looking at a failure.
bool SavePpm(const Image& image, const char* fileName);
