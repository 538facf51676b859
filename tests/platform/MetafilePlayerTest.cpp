// Images recorded record by record, drawn by the player, and checked pixel
// by pixel against what the Windows graphics interface draws for them.
#include <gtest/gtest.h>
#include <uemf.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/classlib/Bitmap.h"
#include "platform/classlib/Metafile.h"
#include "tests/support/EmfBuilder.h"

namespace {

constexpr TColor kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00, kYellow = 0x00FFFF, kBlack = 0;

std::unique_ptr<TBitmap> Drawn(const std::vector<uint8_t>& bytes, int32_t width, int32_t height) {
    TMetafile metafile;
    metafile.SetBytes(bytes);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(width, height);
    bitmap->Canvas()->StretchDraw(Rect(0, 0, width, height), metafile);
    return bitmap;
}

bool Dark(TColor c) { return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 3 * 128; }

U_RECTL Box(int32_t l, int32_t t, int32_t r, int32_t b) { return U_RECTL{l, t, r, b}; }

// A red box from (20,30) to (100,120) on the device, whatever the mapping
// that the records set up before drawing it in their own units.
TEST(MetafilePlayerTest, MappingModesAndWorldTransformsPlaceFigures) {
    const struct {
        const char* name;
        std::function<void(EmfBuilder&)> map;
        U_RECTL logical;
    } cases[] = {
        {"text mode", [](EmfBuilder&) {}, Box(20, 30, 100, 120)},
        {"anisotropic",
         [](EmfBuilder& e) {
             e.Add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC)).Add(U_EMRSETWINDOWEXTEX_set(sizel_set(1000, 1000)));
             e.Add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(200, 200)));
         },
         Box(100, 150, 500, 600)},
        {"anisotropic, y up",
         [](EmfBuilder& e) {
             e.Add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC)).Add(U_EMRSETWINDOWEXTEX_set(sizel_set(1000, -1000)));
             e.Add(U_EMRSETWINDOWORGEX_set(point32_set(0, 1000))).Add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(200, 200)));
         },
         Box(100, 850, 500, 400)},
        {"isotropic keeps the smaller scale",
         [](EmfBuilder& e) {
             e.Add(U_EMRSETMAPMODE_set(U_MM_ISOTROPIC)).Add(U_EMRSETWINDOWEXTEX_set(sizel_set(1000, 500)));
             e.Add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(200, 200)));
         },
         Box(100, 150, 500, 600)},
        {"tenths of a millimetre, y up", [](EmfBuilder& e) { e.Add(U_EMRSETMAPMODE_set(U_MM_LOMETRIC)); },
         Box(53, -79, 265, -318)},
        {"viewport origin", [](EmfBuilder& e) { e.Add(U_EMRSETVIEWPORTORGEX_set(point32_set(10, 10))); },
         Box(10, 20, 90, 110)},
        {"world transform", [](EmfBuilder& e) { e.Add(U_EMRSETWORLDTRANSFORM_set(xform_set(2, 0, 0, 2, 10, 20))); },
         Box(5, 5, 45, 50)},
        {"world transform turned a quarter",
         [](EmfBuilder& e) { e.Add(U_EMRSETWORLDTRANSFORM_set(xform_set(0, 1, -1, 0, 200, 0))); },
         Box(30, 100, 120, 180)},
        {"world transform multiplied on the left",
         [](EmfBuilder& e) {
             e.Add(U_EMRSETWORLDTRANSFORM_set(xform_set(2, 0, 0, 2, 0, 0)));
             e.Add(U_EMRMODIFYWORLDTRANSFORM_set(xform_set(1, 0, 0, 1, 10, 15), U_MWT_LEFTMULTIPLY));
         },
         Box(0, 0, 40, 45)},
        {"restored after a save",
         [](EmfBuilder& e) {
             e.Add(U_EMRSAVEDC_set()).Add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
             e.Add(U_EMRSETWINDOWEXTEX_set(sizel_set(7, 3)))
                 .Add(U_EMRSETWORLDTRANSFORM_set(xform_set(3, 0, 0, 3, 0, 0)));
             e.Add(U_EMRSAVEDC_set()).Add(U_EMRRESTOREDC_set(-2));
         },
         Box(20, 30, 100, 120)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EmfBuilder image(200, 200);
        test.map(image);
        image.NullPen().Brush(0xFF0000);
        image.Add(U_EMRRECTANGLE_set(test.logical));
        auto bitmap = Drawn(image.Finish(), 200, 200);
        for (auto [x, y] : {std::pair{22, 32}, {97, 32}, {22, 117}, {97, 117}, {60, 75}})
            EXPECT_EQ(bitmap->Pixel(x, y), kRed) << x << "," << y;
        for (auto [x, y] : {std::pair{17, 75}, {103, 75}, {60, 27}, {60, 123}})
            EXPECT_EQ(bitmap->Pixel(x, y), clWhite) << x << "," << y;
    }
}

// After the clipping records, the whole image is filled red; only the
// clipped area shows it.
TEST(MetafilePlayerTest, ClippingKeepsDrawingInsideItsArea) {
    const struct {
        const char* name;
        std::function<void(EmfBuilder&)> clip;
        std::vector<std::pair<int, int>> red, white;
    } cases[] = {
        {"intersected rectangle",
         [](EmfBuilder& e) { e.Add(U_EMRINTERSECTCLIPRECT_set(Box(50, 50, 150, 150))); },
         {{51, 51}, {148, 148}},
         {{48, 100}, {151, 100}, {100, 48}}},
        {"excluded rectangle",
         [](EmfBuilder& e) { e.Add(U_EMREXCLUDECLIPRECT_set(Box(50, 50, 150, 150))); },
         {{20, 20}, {160, 100}},
         {{100, 100}, {52, 52}}},
        {"region of two rectangles",
         [](EmfBuilder& e) {
             U_RECTL rects[2] = {Box(10, 10, 60, 60), Box(100, 100, 150, 150)};
             PU_RGNDATA region = rgndata_set(rgndataheader_set(2, Box(10, 10, 150, 150)), rects);
             e.Add(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, region));
             std::free(region);
         },
         {{30, 30}, {120, 120}},
         {{80, 80}, {30, 120}}},
        {"region reset",
         [](EmfBuilder& e) {
             e.Add(U_EMRINTERSECTCLIPRECT_set(Box(50, 50, 60, 60)));
             e.AddWords(U_EMR_EXTSELECTCLIPRGN, {0, U_RGN_COPY});
         },
         {{10, 10}, {190, 190}},
         {}},
        {"path",
         [](EmfBuilder& e) {
             e.Add(U_EMRBEGINPATH_set());
             const U_POINTL corners[3] = {point32_set(20, 20), point32_set(180, 20), point32_set(20, 180)};
             e.Add(U_EMRPOLYGON_set(Box(20, 20, 180, 180), 3, corners));
             e.Add(U_EMRENDPATH_set()).Add(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
         },
         {{30, 30}, {90, 90}},
         {{110, 110}, {170, 170}, {10, 10}}},
        {"restored after a save",
         [](EmfBuilder& e) {
             e.Add(U_EMRSAVEDC_set()).Add(U_EMRINTERSECTCLIPRECT_set(Box(50, 50, 60, 60))).Add(U_EMRRESTOREDC_set(-1));
         },
         {{10, 10}, {190, 190}},
         {}},
        {"meta region",
         [](EmfBuilder& e) {
             e.Add(U_EMRINTERSECTCLIPRECT_set(Box(0, 0, 100, 200))).Add(U_EMRSETMETARGN_set());
             e.Add(U_EMRINTERSECTCLIPRECT_set(Box(50, 0, 200, 200)));
         },
         {{75, 100}},
         {{25, 100}, {150, 100}}},
        {"rectangle in logical units",
         [](EmfBuilder& e) {
             e.Add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC)).Add(U_EMRSETWINDOWEXTEX_set(sizel_set(1000, 1000)));
             e.Add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(200, 200)));
             e.Add(U_EMRINTERSECTCLIPRECT_set(Box(250, 250, 750, 750)));
             e.Add(U_EMRSETMAPMODE_set(U_MM_TEXT));
         },
         {{52, 52}, {148, 148}},
         {{48, 100}, {152, 100}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EmfBuilder image(200, 200);
        test.clip(image);
        image.NullPen().Brush(0xFF0000).Rectangle(-10, -10, 210, 210);
        auto bitmap = Drawn(image.Finish(), 200, 200);
        for (auto [x, y] : test.red) EXPECT_EQ(bitmap->Pixel(x, y), kRed) << x << "," << y;
        for (auto [x, y] : test.white) EXPECT_EQ(bitmap->Pixel(x, y), clWhite) << x << "," << y;
    }
}

struct Ink {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

Ink InkOf(const TBitmap& bitmap) {
    Ink ink;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (Dark(bitmap.Pixel(x, y))) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

// "HHHH" in a 20-pixel font with 30 pixels to each character: the recorded
// advances place the letters whatever font stands in for the face, and the
// alignment puts the reference point at the start, end or middle of them
// and at their top, baseline or bottom.
TEST(MetafilePlayerTest, TextKeepsItsAdvancesAndAlignment) {
    const struct {
        const char* name;
        uint32_t align;
        int32_t x, y;
        int start;        // where the first letter's cell starts
        int top, bottom;  // where the capitals' ink lies
    } cases[] = {
        {"left, top", U_TA_LEFT | U_TA_TOP, 20, 50, 20, 53, 68},
        {"right, baseline", U_TA_RIGHT | U_TA_BASELINE, 180, 80, 60, 66, 80},
        {"centre, bottom", U_TA_CENTER | U_TA_BOTTOM, 100, 80, 40, 62, 76},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EmfBuilder image(200, 120);
        image.Font(-20, "Arial").Add(U_EMRSETBKMODE_set(U_TRANSPARENT)).Add(U_EMRSETTEXTALIGN_set(test.align));
        image.Text(test.x, test.y, u"HHHH", {30, 30, 30, 30});
        const Ink ink = InkOf(*Drawn(image.Finish(), 200, 120));
        // A capital H's stems lie some 2 pixels inside its 14-pixel cell.
        EXPECT_NEAR(ink.left, test.start + 2, 2);
        EXPECT_NEAR(ink.right, test.start + 90 + 12, 2);
        EXPECT_NEAR(ink.top, test.top, 2);
        EXPECT_NEAR(ink.bottom, test.bottom, 2);
    }
}

// Advances recorded in pairs move each letter along and up: the second
// "I" stands 20 units higher and 30 further on than the first.
TEST(MetafilePlayerTest, TextWithVerticalAdvancesRisesLetterByLetter) {
    auto inkRows = [](const TBitmap& bitmap, int32_t left, int32_t right) {
        std::pair<int32_t, int32_t> rows{-1, -1};
        for (int32_t y = 0; y < bitmap.Height(); ++y)
            for (int32_t x = left; x < right; ++x)
                if (Dark(bitmap.Pixel(x, y))) {
                    if (rows.first < 0) rows.first = y;
                    rows.second = y;
                }
        return rows;
    };
    EmfBuilder image(120, 80);
    image.Font(-20, "Arial").Text(20, 30, u"II", {30, 20, 30, 0}, U_ETO_PDY);
    auto bitmap = Drawn(image.Finish(), 120, 80);
    const auto first = inkRows(*bitmap, 15, 40), second = inkRows(*bitmap, 45, 70);
    ASSERT_GE(first.first, 0);
    ASSERT_GE(second.first, 0);
    EXPECT_EQ(first.first - second.first, 20);
    EXPECT_EQ(first.second - second.second, 20);
}

TEST(MetafilePlayerTest, TextUpdatingThePositionFollowsOnAndTurnedTextRunsUp) {
    EmfBuilder image(200, 200);
    image.Font(-20, "Arial").Add(U_EMRSETBKMODE_set(U_TRANSPARENT));
    image.Add(U_EMRMOVETOEX_set(point32_set(20, 50))).Add(U_EMRSETTEXTALIGN_set(U_TA_UPDATECP | U_TA_BASELINE));
    image.Text(0, 0, u"HH", {30, 30}).Text(0, 0, u"HH", {30, 30});
    Ink ink = InkOf(*Drawn(image.Finish(), 200, 200));
    EXPECT_NEAR(ink.left, 22, 2);
    EXPECT_NEAR(ink.right, 20 + 90 + 12, 2);
    EXPECT_NEAR(ink.bottom, 49, 2);

    EmfBuilder turned(200, 200);
    turned.Font(-20, "Arial", 900).Add(U_EMRSETBKMODE_set(U_TRANSPARENT)).Add(U_EMRSETTEXTALIGN_set(U_TA_BASELINE));
    turned.Text(100, 180, u"HHHH", {30, 30, 30, 30});
    ink = InkOf(*Drawn(turned.Finish(), 200, 200));
    EXPECT_NEAR(ink.bottom, 178, 3);
    EXPECT_NEAR(ink.top, 180 - 90 - 12, 2);
    EXPECT_LT(ink.right, 101);  // letters stand on the baseline, their tops to the left
}

int DarkInColumn(const TBitmap& bitmap, int x) {
    int dark = 0;
    for (int y = 0; y < bitmap.Height(); ++y) dark += Dark(bitmap.Pixel(x, y));
    return dark;
}

// A pen of width 0 is one device pixel wide at any scale: drawn into a
// larger target, and under a mapping that enlarges everything else.
TEST(MetafilePlayerTest, CosmeticPenIsOnePixelWideAtEveryZoom) {
    for (bool scaledMapping : {false, true}) {
        for (double zoom : {1.0, 2.0, 3.5, 0.5}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << (scaledMapping ? ", scaled mapping" : ""));
            EmfBuilder image(200, 100);
            if (scaledMapping) {
                image.Add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC)).Add(U_EMRSETWINDOWEXTEX_set(sizel_set(20, 10)));
                image.Add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(200, 100)));
            }
            image.Pen(U_PS_SOLID, 0, 0x000000);
            const int32_t unit = scaledMapping ? 10 : 1;
            image.Add(U_EMRMOVETOEX_set(point32_set(10 / unit, 50 / unit)))
                .Add(U_EMRLINETO_set(point32_set(190 / unit, 50 / unit)));
            const int w = static_cast<int>(200 * zoom), h = static_cast<int>(100 * zoom);
            auto bitmap = Drawn(image.Finish(), w, h);
            EXPECT_EQ(DarkInColumn(*bitmap, w / 2), 1);
        }
    }
}

// A geometric pen scales with the picture; a line leaves out its last
// pixel; a styled thin pen draws the system's dashes; a flat cap ends at
// the end point where a round one reaches past it.
TEST(MetafilePlayerTest, PensDrawTheirWidthsStylesAndEnds) {
    for (double zoom : {1.0, 2.0}) {
        EmfBuilder image(200, 100);
        image.Pen(U_PS_SOLID, 4, 0x000000);
        image.Add(U_EMRMOVETOEX_set(point32_set(10, 50))).Add(U_EMRLINETO_set(point32_set(190, 50)));
        auto bitmap = Drawn(image.Finish(), static_cast<int>(200 * zoom), static_cast<int>(100 * zoom));
        EXPECT_EQ(DarkInColumn(*bitmap, static_cast<int>(100 * zoom)), static_cast<int>(4 * zoom)) << zoom;
    }

    EmfBuilder thin(200, 100);
    thin.Pen(U_PS_SOLID, 1, 0x000000);
    thin.Add(U_EMRMOVETOEX_set(point32_set(10, 20))).Add(U_EMRLINETO_set(point32_set(20, 20)));
    thin.Pen(U_PS_DASH, 0, 0x000000);
    thin.Add(U_EMRMOVETOEX_set(point32_set(10, 60))).Add(U_EMRLINETO_set(point32_set(190, 60)));
    auto bitmap = Drawn(thin.Finish(), 200, 100);
    EXPECT_EQ(bitmap->Pixel(10, 20), kBlack);
    EXPECT_EQ(bitmap->Pixel(19, 20), kBlack);
    EXPECT_EQ(bitmap->Pixel(20, 20), clWhite);
    std::vector<int> runs{0};
    bool on = true;
    for (int x = 10; x < 70; ++x) {
        const bool dark = Dark(bitmap->Pixel(x, 60));
        if (dark != on) runs.push_back(0), on = dark;
        ++runs.back();
    }
    ASSERT_GE(runs.size(), 4u);
    EXPECT_EQ(runs[0], 18);
    EXPECT_EQ(runs[1], 6);
    EXPECT_EQ(runs[2], 18);

    for (uint32_t cap : {U_PS_ENDCAP_FLAT, U_PS_ENDCAP_ROUND}) {
        EmfBuilder capped(200, 100);
        capped.ExtPen(U_PS_GEOMETRIC | U_PS_SOLID | cap, 10, 0x000000);
        capped.Add(U_EMRMOVETOEX_set(point32_set(50, 50))).Add(U_EMRLINETO_set(point32_set(150, 50)));
        auto drawn = Drawn(capped.Finish(), 200, 100);
        EXPECT_EQ(Dark(drawn->Pixel(46, 50)), cap == U_PS_ENDCAP_ROUND) << cap;
        EXPECT_TRUE(Dark(drawn->Pixel(52, 50)));
    }
}

// A DIB of 2 x 2 pixels, bottom row first, as the records hold it.
std::vector<uint8_t> Dib24(uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft, uint32_t bottomRight) {
    std::vector<uint8_t> bits;
    for (uint32_t rgb : {bottomLeft, bottomRight, topLeft, topRight}) {
        bits.push_back(static_cast<uint8_t>(rgb));
        bits.push_back(static_cast<uint8_t>(rgb >> 8));
        bits.push_back(static_cast<uint8_t>(rgb >> 16));
        if (bits.size() % 8 == 6) bits.push_back(0), bits.push_back(0);  // rows are whole words
    }
    return bits;
}

void StretchDib(EmfBuilder& image, int x, int y, int w, int h, uint32_t rop, int bits, std::vector<uint8_t> pixels,
                std::vector<U_RGBQUAD> colors = {}, uint32_t usage = U_DIB_RGB_COLORS) {
    const U_BITMAPINFOHEADER header = bitmapinfoheader_set(2, 2, 1, static_cast<uint16_t>(bits), U_BI_RGB, 0, 0, 0,
                                                           static_cast<uint32_t>(colors.size()), 0);
    PU_BITMAPINFO info = bitmapinfo_set(header, colors.empty() ? nullptr : colors.data());
    image.Add(U_EMRSTRETCHDIBITS_set(Box(x, y, x + w - 1, y + h - 1), point32_set(x, y), point32_set(w, h),
                                     point32_set(0, 0), point32_set(2, 2), usage, rop, info,
                                     static_cast<uint32_t>(pixels.size()), reinterpret_cast<char*>(pixels.data())));
    std::free(info);
}

// A stretched bitmap covers exactly its recorded box, the right way up.
TEST(MetafilePlayerTest, StretchedBitmapCoversItsRecordedBox) {
    EmfBuilder image(200, 100);
    StretchDib(image, 20, 20, 100, 60, 0xCC0020, 24, Dib24(0x0000FF, 0xFFFF00, 0xFF0000, 0x00FF00));
    auto bitmap = Drawn(image.Finish(), 200, 100);
    EXPECT_EQ(bitmap->Pixel(20, 20), kBlue);
    EXPECT_EQ(bitmap->Pixel(69, 49), kBlue);
    EXPECT_EQ(bitmap->Pixel(119, 20), kYellow);
    EXPECT_EQ(bitmap->Pixel(20, 79), kRed);
    EXPECT_EQ(bitmap->Pixel(119, 79), kGreen);
    EXPECT_EQ(bitmap->Pixel(19, 50), clWhite);
    EXPECT_EQ(bitmap->Pixel(120, 50), clWhite);
    EXPECT_EQ(bitmap->Pixel(50, 19), clWhite);
    EXPECT_EQ(bitmap->Pixel(50, 80), clWhite);
}

// Colours given as palette indices, in colour references and in a
// bitmap's colour table, take the selected palette's entries; before any
// is selected, the default palette's.
TEST(MetafilePlayerTest, PaletteIndicesTakeTheSelectedPalettesColours) {
    constexpr uint32_t kPalette = 90, kFirstBrush = 91, kSecondBrush = 92, kThirdBrush = 93;
    auto entry = [](uint32_t rgb) { return ColorRef(rgb); };  // red, green, blue, flags
    auto paletteIndex = [](uint32_t index) { return 0x01000000u | index; };
    auto fill = [&](EmfBuilder& image, uint32_t handle, uint32_t color, int32_t left) {
        image.AddWords(U_EMR_CREATEBRUSHINDIRECT, {handle, U_BS_SOLID, color, 0});
        image.AddWords(U_EMR_SELECTOBJECT, {handle});
        image.Rectangle(left, 10, left + 40, 50);
    };
    EmfBuilder image(250, 60);
    image.NullPen();
    fill(image, kFirstBrush, paletteIndex(13), 0);  // the default palette's red
    image.AddWords(U_EMR_CREATEPALETTE,
                   {kPalette, 0x300u | (3u << 16), entry(0xFF0000), entry(0x00FF00), entry(0x0000FF)});
    image.AddWords(U_EMR_SELECTPALETTE, {kPalette});
    fill(image, kSecondBrush, paletteIndex(1), 50);
    image.AddWords(U_EMR_SETPALETTEENTRIES, {kPalette, 1, 1, entry(0xFFFF00)});
    fill(image, kThirdBrush, paletteIndex(1), 100);
    // Two pixels a row; the colour table holds the palette indices 2 and 0.
    U_RGBQUAD indices{};
    std::memcpy(&indices, std::array<uint8_t, 4>{2, 0, 0, 0}.data(), 4);
    StretchDib(image, 150, 10, 80, 40, 0xCC0020, 1, {0x40, 0, 0, 0, 0x80, 0, 0, 0}, {indices, U_RGBQUAD{}},
               U_DIB_PAL_COLORS);
    auto bitmap = Drawn(image.Finish(), 250, 60);
    EXPECT_EQ(bitmap->Pixel(20, 30), kRed);
    EXPECT_EQ(bitmap->Pixel(70, 30), kGreen);
    EXPECT_EQ(bitmap->Pixel(120, 30), kYellow);
    EXPECT_EQ(bitmap->Pixel(160, 15), kRed);   // top left: index 1 of the table, palette entry 0
    EXPECT_EQ(bitmap->Pixel(220, 15), kBlue);  // top right: palette entry 2
    EXPECT_EQ(bitmap->Pixel(160, 45), kBlue);
    EXPECT_EQ(bitmap->Pixel(220, 45), kRed);
}

// The record with a mask bitmap appended after its source (the library's
// builder leaves the source's pixels out when given a mask).
char* WithMask(char* record, PU_BITMAPINFO info, const std::vector<uint8_t>& bits) {
    uint32_t size = 0;
    std::memcpy(&size, record + 4, 4);
    const uint32_t infoBytes = sizeof(U_BITMAPINFOHEADER) + 2 * sizeof(U_RGBQUAD);
    const uint32_t grown = size + infoBytes + static_cast<uint32_t>(bits.size());
    record = static_cast<char*>(std::realloc(record, grown));
    std::memcpy(record + size, info, infoBytes);
    std::memcpy(record + size + infoBytes, bits.data(), bits.size());
    const uint32_t fields[4] = {size, infoBytes, size + infoBytes, static_cast<uint32_t>(bits.size())};
    std::memcpy(record + offsetof(U_EMRPLGBLT, offBmiMask), fields, sizeof fields);
    std::memcpy(record + 4, &grown, 4);
    return record;
}

// A bitmap mapped onto a parallelogram: here turned a quarter clockwise,
// its top row running down the right-hand side; a mask keeps what lies
// below where it is clear.
TEST(MetafilePlayerTest, ParallelogramBlitTurnsTheBitmapOntoItsCorners) {
    const U_BITMAPINFOHEADER header = bitmapinfoheader_set(2, 2, 1, 24, U_BI_RGB, 0, 0, 0, 0, 0);
    PU_BITMAPINFO info = bitmapinfo_set(header, nullptr);
    std::vector<uint8_t> pixels = Dib24(0x0000FF, 0xFFFF00, 0xFF0000, 0x00FF00);
    const U_BITMAPINFOHEADER maskHeader = bitmapinfoheader_set(2, 2, 1, 1, U_BI_RGB, 0, 0, 0, 2, 0);
    const U_RGBQUAD two[2] = {rgbquad_set(0, 0, 0, 0), rgbquad_set(255, 255, 255, 0)};
    PU_BITMAPINFO maskInfo = bitmapinfo_set(maskHeader, const_cast<PU_RGBQUAD>(two));
    std::vector<uint8_t> maskBits = {0xC0, 0, 0, 0, 0x40, 0, 0, 0};  // bottom row set; top row: right only
    constexpr TColor kCyan = 0xFFFF00;
    for (bool masked : {false, true}) {
        EmfBuilder image(200, 100);
        image.NullPen().Brush(0x00FFFF).Rectangle(0, 0, 201, 101);
        U_POINTL corners[3] = {point32_set(190, 10), point32_set(190, 90), point32_set(150, 10)};
        char* record = U_EMRPLGBLT_set(Box(150, 10, 190, 90), corners, point32_set(0, 0), point32_set(2, 2),
                                       xform_set(1, 0, 0, 1, 0, 0), colorref_set(0, 0, 0), U_DIB_RGB_COLORS,
                                       point32_set(0, 0), U_DIB_RGB_COLORS, info, static_cast<uint32_t>(pixels.size()),
                                       reinterpret_cast<char*>(pixels.data()), nullptr, 0, nullptr);
        if (masked) record = WithMask(record, maskInfo, maskBits);
        image.Add(record);
        auto bitmap = Drawn(image.Finish(), 200, 100);
        EXPECT_EQ(bitmap->Pixel(180, 30), masked ? kCyan : kBlue) << masked;  // the top left pixel
        EXPECT_EQ(bitmap->Pixel(180, 70), kYellow) << masked;                 // the top right one
        EXPECT_EQ(bitmap->Pixel(160, 30), kRed) << masked;                    // the bottom left one
        EXPECT_EQ(bitmap->Pixel(160, 70), kGreen) << masked;
        EXPECT_EQ(bitmap->Pixel(140, 50), kCyan) << masked;
    }
    std::free(info);
    std::free(maskInfo);
}

// A two-colour mask, black on its left and white on its right, blitted
// over blue with the raster operations that charts and reports use.
TEST(MetafilePlayerTest, MaskBitmapsCombineWithWhatLiesBelow) {
    const struct {
        const char* name;
        uint32_t rop;
        TColor left, right;
    } cases[] = {
        {"copy", 0xCC0020, kBlack, clWhite},
        {"and", 0x8800C6, kBlack, kBlue},
        {"or", 0xEE0086, kBlue, clWhite},
        {"brush where the mask is black", 0xB8074A, kRed, kBlue},
        {"brush where the mask is white", 0xE20746, kBlue, kRed},
    };
    const std::vector<U_RGBQUAD> blackWhite = {rgbquad_set(0, 0, 0, 0), rgbquad_set(255, 255, 255, 0)};
    const std::vector<uint8_t> mask = {0x40, 0, 0, 0, 0x40, 0, 0, 0};  // each row: pixel 0 black, pixel 1 white
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EmfBuilder image(200, 100);
        image.NullPen().Brush(0x0000FF).Rectangle(0, 0, 201, 101);
        image.Brush(0xFF0000);
        StretchDib(image, 20, 20, 100, 60, test.rop, 1, mask, blackWhite);
        auto bitmap = Drawn(image.Finish(), 200, 100);
        EXPECT_EQ(bitmap->Pixel(40, 50), test.left);
        EXPECT_EQ(bitmap->Pixel(100, 50), test.right);
        EXPECT_EQ(bitmap->Pixel(10, 50), kBlue);
    }
}

// A path whose first figure starts with a line, not a move, starts at the
// current position; nothing runs from the origin.
TEST(MetafilePlayerTest, PathWithoutAnInitialMoveStartsAtTheCurrentPosition) {
    EmfBuilder image(200, 200);
    image.Pen(U_PS_SOLID, 0, 0x000000).Brush(0xFF0000);
    image.Add(U_EMRMOVETOEX_set(point32_set(100, 20))).Add(U_EMRBEGINPATH_set());
    image.Add(U_EMRLINETO_set(point32_set(180, 180))).Add(U_EMRLINETO_set(point32_set(20, 180)));
    image.Add(U_EMRCLOSEFIGURE_set()).Add(U_EMRENDPATH_set()).Add(U_EMRSTROKEANDFILLPATH_set(Box(20, 20, 180, 180)));
    auto bitmap = Drawn(image.Finish(), 200, 200);
    EXPECT_EQ(bitmap->Pixel(100, 120), kRed);
    EXPECT_EQ(bitmap->Pixel(100, 180), kBlack);
    for (auto [x, y] : {std::pair{1, 1}, {50, 10}, {10, 90}, {40, 100}})
        EXPECT_EQ(bitmap->Pixel(x, y), clWhite) << x << "," << y;
}

}  // namespace

namespace {

// Text in the font's own advances, drawn on its own.
std::unique_ptr<TBitmap> SmallText(const std::string& face, const std::string& text) {
    EmfBuilder image(300, 60);
    image.Font(-24, face).Add(U_EMRSETBKMODE_set(U_TRANSPARENT));
    image.Add(U_EMRSMALLTEXTOUT_set(point32_set(10, 10), static_cast<U_NUM_STR>(text.size()), U_ETO_SMALL_CHARS,
                                    U_GM_COMPATIBLE, 1, 1, U_RECTL{0, 0, 300, 60}, text.c_str()));
    return Drawn(image.Finish(), 300, 60);
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
}

}  // namespace

// Windows faces are drawn with the metric-compatible fonts that stand in
// for them, glyph for glyph and advance for advance.
TEST(MetafilePlayerTest, WindowsFacesDrawWithTheirMetricCompatibleFonts) {
    const struct {
        const char* windows;
        const char* standIn;
    } faces[] = {
        {"Arial", "Liberation Sans"},
        {"Arial Narrow", "Liberation Sans Narrow"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Calibri", "Carlito"},
        {"Cambria", "Caladea"},
    };
    const std::string text = "Quarterly total 1,234.50";
    for (const auto& face : faces) {
        SCOPED_TRACE(face.windows);
        EXPECT_TRUE(SamePixels(*SmallText(face.windows, text), *SmallText(face.standIn, text)));
    }
    EXPECT_FALSE(SamePixels(*SmallText("Calibri", text), *SmallText("Liberation Sans", text)));
    EXPECT_FALSE(SamePixels(*SmallText("Arial Narrow", text), *SmallText("Arial", text)));
}

// The symbol faces' characters are the signs they stand for, drawn from a
// font that has them: Symbol's "a" is alpha, Wingdings' 0xFC (or U+F0FC) a
// check mark.
TEST(MetafilePlayerTest, SymbolFacesDrawTheirSigns) {
    auto drawn = [](const std::string& face, const std::u16string& text) {
        EmfBuilder image(100, 60);
        image.Font(-24, face).Add(U_EMRSETBKMODE_set(U_TRANSPARENT)).Text(10, 10, text, {30});
        return Drawn(image.Finish(), 100, 60);
    };
    EXPECT_TRUE(SamePixels(*drawn("Symbol", u"a"), *drawn("DejaVu Serif", u"\u03B1")));
    EXPECT_TRUE(SamePixels(*drawn("Symbol", u"\uF061"), *drawn("DejaVu Serif", u"\u03B1")));
    EXPECT_TRUE(SamePixels(*drawn("Wingdings", u"\u00FC"), *drawn("DejaVu Sans", u"\u2713")));
    EXPECT_FALSE(SamePixels(*drawn("Wingdings", u"\u00FC"), *drawn("DejaVu Sans", u"\u00FC")));
    EXPECT_GT(InkOf(*drawn("Wingdings", u"\uF0FC")).right, 0);
}

// A hatched brush draws its lines in its colour, and the gaps between them
// in the background colour only when the background mode is opaque.
TEST(MetafilePlayerTest, HatchedBrushFillsItsGapsOnlyWhenOpaque) {
    for (uint32_t mode : {U_TRANSPARENT, U_OPAQUE}) {
        EmfBuilder image(100, 100);
        uint32_t handle = 0;
        image.Add(createbrushindirect_set(&handle, static_cast<EMFHANDLES*>(image.Handles()),
                                          logbrush_set(U_BS_HATCHED, colorref3_set(0, 0, 255), U_HS_CROSS)));
        image.Add(selectobject_set(handle, static_cast<EMFHANDLES*>(image.Handles())));
        image.Add(U_EMRSETBKMODE_set(mode)).Add(U_EMRSETBKCOLOR_set(colorref3_set(255, 255, 0)));
        image.NullPen().Rectangle(10, 10, 90, 90);
        auto bitmap = Drawn(image.Finish(), 100, 100);
        int blue = 0, white = 0, yellow = 0;
        for (int y = 20; y < 80; ++y)
            for (int x = 20; x < 80; ++x) {
                const TColor c = bitmap->Pixel(x, y);
                blue += c == kBlue, white += c == clWhite, yellow += c == kYellow;
            }
        EXPECT_GT(blue, 60 * 60 / 8) << mode;
        EXPECT_EQ(white > 0, mode == U_TRANSPARENT) << mode;
        EXPECT_EQ(yellow > 0, mode == U_OPAQUE) << mode;
        EXPECT_EQ(bitmap->Pixel(5, 50), clWhite);
    }
}
