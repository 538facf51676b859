// Pages whose records were damaged in ways that once broke drawing them:
// each must load and draw without fault, whatever it then shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/classlib/Bitmap.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/MetafileCanvas.h"
#include "tests/support/Corpus.h"

namespace {

constexpr uint32_t kCreateFontRecord = 82;
constexpr uint32_t kTextRecord = 84;

std::vector<uint8_t> RecordedText(const std::string& more = "") {
    TMetafile metafile;
    metafile.SetWidth(200);
    metafile.SetHeight(100);
    {
        TMetafileCanvas canvas(&metafile, 0);
        canvas.TextOut(10, 10, "Total");
        if (!more.empty()) canvas.TextOut(10, 40, more);
    }
    return metafile.Bytes();
}

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The offset of the first record of the type; the image's size when none.
size_t FirstRecord(const std::vector<uint8_t>& bytes, uint32_t type) {
    size_t offset = 0;
    while (offset + 8 <= bytes.size() && U32At(bytes, offset) != type) offset += U32At(bytes, offset + 4);
    return offset;
}

// The pixels that the drawing left other than white.
int DrawSmall(const TMetafile& metafile) {
    TBitmap bitmap;
    bitmap.SetSize(200, 280);
    bitmap.Canvas()->StretchDraw(Rect(0, 0, 200, 280), metafile);
    int ink = 0;
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x) ink += bitmap.Pixel(x, y) != clWhite;
    return ink;
}

std::vector<uint8_t> RecordedShapes(const std::function<void(TCanvas&)>& more) {
    TMetafile metafile;
    metafile.SetWidth(200);
    metafile.SetHeight(100);
    {
        TMetafileCanvas canvas(&metafile, 0);
        canvas.Rectangle(20, 20, 60, 60);
        more(canvas);
    }
    return metafile.Bytes();
}

// A font record can hold any height; the cell-to-em scaling of a tall one
// once overflowed, and negating the most negative one is no height at all.
TEST(MetafileDamageTest, FontOfAnyHeightDraws) {
    const std::vector<uint8_t> recorded = RecordedText();
    const size_t font = FirstRecord(recorded, kCreateFontRecord);
    ASSERT_LT(font, recorded.size());
    const size_t heightField = font + 12;  // type, size, object index, then the logical font
    for (int32_t height : {1744830484, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(height);
        std::vector<uint8_t> bytes = recorded;
        std::memcpy(bytes.data() + heightField, &height, sizeof height);
        TMetafile metafile;
        metafile.SetBytes(bytes);
        DrawSmall(metafile);
        EXPECT_NE(metafile.Picture(), nullptr);
    }
}

// A font record's average width widens its letters, and a target much
// wider than the frame widens them further: letters widened into long bars
// once made the toolkit's glyph cache read from a bitmap it never made.
TEST(MetafileDamageTest, FontOfAnyWidthDrawsOnAPageAndAStrip) {
    const std::vector<uint8_t> recorded = RecordedText();
    const size_t font = FirstRecord(recorded, kCreateFontRecord);
    ASSERT_LT(font, recorded.size());
    const size_t widthField = font + 16;  // after the height
    for (int32_t width : {300, 7995392, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(width);
        std::vector<uint8_t> bytes = recorded;
        std::memcpy(bytes.data() + widthField, &width, sizeof width);
        TMetafile metafile;
        metafile.SetBytes(bytes);
        for (auto [w, h] : {std::pair{794, 1123}, {794, 40}}) {
            TBitmap bitmap;
            bitmap.SetSize(w, h);
            bitmap.Canvas()->StretchDraw(Rect(0, 0, w, h), metafile);
        }
        EXPECT_NE(metafile.Picture(), nullptr);
    }
}

// Images with text given as glyph indexes, after a face with letters no
// Latin face has was looked for, once aborted the program when the next
// such image was drawn.
TEST(MetafileDamageTest, ImagesWithTextAsGlyphIndexesDrawOneAfterAnother) {
    std::vector<uint8_t> bytes = RecordedText("\u6F22\u5B57");
    const size_t text = FirstRecord(bytes, kTextRecord);
    ASSERT_LT(text, bytes.size());
    const uint32_t glyphIndexes = 0x10;
    std::memcpy(bytes.data() + text + 52, &glyphIndexes, sizeof glyphIndexes);  // the run's options
    for (int round = 0; round < 3; ++round) {
        TMetafile metafile;
        metafile.SetBytes(bytes);
        DrawSmall(metafile);
        EXPECT_NE(metafile.Picture(), nullptr);
    }
}

// A frame of enormous height and ordinary width squashes a tall font's
// letters to nothing high; the toolkit's glyph cache failed to render them
// and then read from a bitmap it never made.
TEST(MetafileDamageTest, LettersSquashedFlatDraw) {
    const std::vector<unsigned char> bytes =
        ReadWholeFile(std::string(PV_SOURCE_DIR) + "/tests/platform/fixtures/squashed-text.emf");
    ASSERT_FALSE(bytes.empty());
    TMetafile metafile;
    metafile.SetBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    DrawSmall(metafile);
    EXPECT_NE(metafile.Picture(), nullptr);
}

// Figures reaching millions of pixels beyond the frame cost the
// rasteriser seconds though almost none of them shows: they are cut to the
// frame's surroundings first, and the part within the frame draws.
TEST(MetafileDamageTest, FiguresFarOutsideTheFrameDrawTheirVisiblePart) {
    const struct {
        const char* name;
        std::function<void(TCanvas&)> draw;
    } cases[] = {
        {"line far below",
         [](TCanvas& c) {
             c.MoveTo(100, 50);
             c.LineTo(100, 3000000);
         }},
        {"line far left",
         [](TCanvas& c) {
             c.MoveTo(-2147483647, 50);
             c.LineTo(100, 50);
         }},
        {"dashed line far left",
         [](TCanvas& c) {
             c.Pen.Style = psDash;
             c.MoveTo(-2147483647, 50);
             c.LineTo(100, 50);
         }},
        {"box far right", [](TCanvas& c) { c.Rectangle(10, 10, 5000000, 50); }},
        {"ellipse far above", [](TCanvas& c) { c.Ellipse(10, -4000000, 50, 50); }},
        {"line spilling over",
         [](TCanvas& c) {
             c.MoveTo(100, 50);
             c.LineTo(-300, 350);
         }},
        {"pen a million pixels wide",
         [](TCanvas& c) {
             c.Pen.Width = 1000000;
             c.MoveTo(150, 90);
             c.LineTo(190, 90);
         }},
    };
    TMetafile plain;
    plain.SetBytes(RecordedShapes([](TCanvas&) {}));
    const int square = DrawSmall(plain);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TMetafile metafile;
        metafile.SetBytes(RecordedShapes(test.draw));
        EXPECT_GT(DrawSmall(metafile), square);
        EXPECT_NE(metafile.Picture(), nullptr);
    }
}

// A foreign image (its text turned) with one corner of a polygon millions
// of pixels below its frame: the polygon's part within the frame draws.
TEST(MetafileDamageTest, ForeignFigureFarOutsideTheFrameDrawsItsVisiblePart) {
    const std::vector<unsigned char> bytes =
        ReadWholeFile(std::string(PV_SOURCE_DIR) + "/tests/platform/fixtures/far-polygon.emf");
    ASSERT_FALSE(bytes.empty());
    TMetafile metafile;
    metafile.SetBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_GT(DrawSmall(metafile), 0);
    EXPECT_NE(metafile.Picture(), nullptr);
}

}  // namespace
