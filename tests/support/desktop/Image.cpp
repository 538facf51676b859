/*
 * Writes an image as a short text header, then three raw bytes per pixel, red first.
 */
#include "tests/support/desktop/Image.h"

#include <cstdio>

bool SavePpm(const Image& image, const char* fileName) {
    FILE* out = std::fopen(fileName, "wb");
    if (!out) return false;
    std::fprintf(out, "P6\n%d %d\n255\n", image.Width, image.Height);
    for (uint32_t pixel : image.Pixels) {
        unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                                static_cast<unsigned char>(pixel)};
        std::fwrite(rgb, 1, 3, out);
    }
    // Closing flushes what is still buffered, so a full disk may show only here.
    return std::fclose(out) == 0;
}
