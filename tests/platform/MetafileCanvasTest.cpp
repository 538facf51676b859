/*
 * Records drawings through a metafile canvas and checks the result in two ways: by walking the
 * image's bytes record by record, and by playing it onto a bitmap and sampling pixels. Recorded
 * produces the image for nearly all tests; Records splits it, and Word32 and TextOf read fields at
 * offsets fixed by the EMF format. The playback tests allow for smoothed edges through Near or
 * count pixels over an area. The screen's resolution is global state, so it is changed only
 * through a guard that restores it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/classlib/Bitmap.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/MetafileCanvas.h"
#include "platform/classlib/Screen.h"

namespace {

// Record type numbers of the EMF format, found in the first 32-bit word of a record.
constexpr uint32_t kHeader = 1, kEof = 14, kExtCreateFont = 82, kExtTextOutW = 84;

// Copying the bytes avoids a misaligned read. The offset is not checked, so the caller must have
// four bytes left there.
uint32_t Word32(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The offset counts from the start of the image, and the size includes the eight bytes of type and
// size themselves.
struct Record {
    uint32_t type;
    size_t offset;
    uint32_t size;
};

// The image's records in order; the walk stops at anything inconsistent.
std::vector<Record> Records(const std::vector<uint8_t>& bytes) {
    std::vector<Record> records;
    size_t offset = 0;
    while (offset + 8 <= bytes.size()) {
        const uint32_t size = Word32(bytes, offset + 4);
        // A size of 0 would keep the walk on the same record for ever, and one past the end would
        // lead reads out of the image. A walk that stops early shows up as a last record that is
        // not the end record or does not end with the image.
        if (size < 8 || offset + size > bytes.size()) break;
        records.push_back({Word32(bytes, offset), offset, size});
        offset += size;
    }
    return records;
}

// The UTF-16 text of a wide text record, narrowed (the tests write ASCII).
std::string TextOf(const std::vector<uint8_t>& bytes, const Record& record) {
    // EMR_EXTTEXTOUTW: emr(8) bounds(16) mode(4) scales(8), then EMRTEXT:
    // reference(8) count(4) offString(4) ...; offString is from the record.
    const size_t text = record.offset + 36;
    const uint32_t count = Word32(bytes, text + 8);
    const uint32_t offString = Word32(bytes, text + 12);
    std::string narrowed;
    // Each character takes two bytes, low byte first, so every second byte is enough for ASCII.
    for (uint32_t i = 0; i < count; ++i) narrowed += static_cast<char>(bytes[record.offset + offString + 2 * i]);
    return narrowed;
}

// A page recorded with a metafile canvas of the given size.
std::unique_ptr<TMetafile> Recorded(int32_t width, int32_t height, const std::function<void(TCanvas&)>& draw) {
    // The size has to be set before the canvas is made, since recording starts from it. The inner
    // block then destroys the canvas, which completes the image, before the metafile is handed
    // out.
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetWidth(width);
    metafile->SetHeight(height);
    {
        TMetafileCanvas canvas(metafile.get(), 0);
        draw(canvas);
    }
    return metafile;
}

// Pictures are drawn with smoothed edges: a colour within a small distance
// counts as the colour.
bool Near(TColor actual, TColor expected) {
    // Compares the three colour bytes one by one, so a large error in one is not hidden by the
    // others. Against white's 255, a byte of 207 still passes and 206 does not. The casts to int
    // keep a negative difference from wrapping.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((actual >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 48)
            return false;
    return true;
}

class ScreenResolution {
public:
    // The old value is saved in the initialiser, before the body overwrites it.
    explicit ScreenResolution(int32_t ppi) : saved_(Screen->PixelsPerInch) { Screen->PixelsPerInch = ppi; }
    ~ScreenResolution() { Screen->PixelsPerInch = saved_; }

private:
    int32_t saved_;
};

TEST(MetafileCanvasTest, SizeSetBeforeRecordingReadsBackExactly) {
    struct Case {
        int32_t ppi, width, height;
    };
    // An EMF header gives its frame in hundredths of a millimetre, so a pixel size can suffer from
    // rounding on the way there and back. One pixel at 96 ppi is about 26.46 units, which makes
    // the smallest page the most sensitive.
    const Case cases[] = {{96, 794, 1123}, {96, 1123, 794}, {96, 1, 1},     {96, 333, 777},
                          {120, 993, 1404}, {144, 1191, 1684}, {300, 2481, 3507}, {72, 595, 842}};
    for (const Case& c : cases) {
        ScreenResolution screen(c.ppi);
        auto metafile = Recorded(c.width, c.height, [](TCanvas&) {});
        // A page with nothing drawn on it still counts as an image.
        EXPECT_FALSE(metafile->Empty());
        EXPECT_EQ(metafile->Width(), c.width) << c.ppi << " ppi";
        EXPECT_EQ(metafile->Height(), c.height) << c.ppi << " ppi";
    }
}

TEST(MetafileCanvasTest, ImageIsCompleteAndConsistent) {
    auto metafile = Recorded(794, 1123, [](TCanvas& canvas) {
        canvas.Rectangle(10, 10, 100, 50);
        canvas.TextOut(20, 20, "Total");
    });
    const std::vector<uint8_t>& bytes = metafile->Bytes();
    const std::vector<Record> records = Records(bytes);
    // Stops the test here if the walk found too little, because front and back need a record to
    // return.
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records.front().type, kHeader);
    EXPECT_EQ(records.back().type, kEof);
    // Holds only if the walk reached the end with no bytes left over.
    EXPECT_EQ(records.back().offset + records.back().size, bytes.size());
    EXPECT_EQ(Word32(bytes, 48), bytes.size());      // nBytes
    EXPECT_EQ(Word32(bytes, 52), records.size());    // nRecords
    // The handle count is a 16-bit field; the mask drops the reserved half of the word.
    EXPECT_GE(Word32(bytes, 56) & 0xFFFF, 4u);       // nHandles: pen, brush, font and the reserved 0
}

TEST(MetafileCanvasTest, TextIsRecordedAsTextWithItsFont) {
    auto metafile = Recorded(400, 200, [](TCanvas& canvas) {
        canvas.Font.Name = "Arial";
        canvas.Font.Size = 12;
        canvas.TextOut(10, 10, "Invoice 42");
        canvas.TextOut(10, 40, "Page 1 of 3");
        canvas.Font.Style = fsBold;
        canvas.TextOut(10, 70, "Total");
    });
    std::vector<std::string> texts;
    int fonts = 0;
    for (const Record& record : Records(metafile->Bytes())) {
        if (record.type == kExtTextOutW) texts.push_back(TextOf(metafile->Bytes(), record));
        if (record.type == kExtCreateFont) {
            ++fonts;
            // LOGFONTW follows emr(8) and the handle(4): height first, face at 28.
            const auto height = static_cast<int32_t>(Word32(metafile->Bytes(), record.offset + 12));
            EXPECT_EQ(height, -16);  // 12 points at 96 pixels per inch
            // The face name is stored as UTF-16, so this byte is the low half of the first letter
            // of Arial.
            EXPECT_EQ(metafile->Bytes()[record.offset + 12 + 28], 'A');
        }
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Invoice 42", "Page 1 of 3", "Total"}));
    // The first two texts share the regular font, and the bold style makes the second one.
    EXPECT_EQ(fonts, 2);  // one font per change, not per call
}

TEST(MetafileCanvasTest, RecordedPageDrawsWhereItWasDrawn) {
    auto metafile = Recorded(200, 100, [](TCanvas& canvas) {
        canvas.Brush.Color = clRed;
        canvas.Rectangle(10, 10, 50, 40);
        canvas.MoveTo(60, 80);
        canvas.LineTo(190, 80);
        canvas.Brush.Color = clBlue;
        canvas.FillRect(Rect(100, 10, 140, 30));
        // With a solid brush the text would get a filled background, and the ink count below would
        // pass without any letters.
        canvas.Brush.Style = bsClear;
        canvas.Font.Height = -20;
        canvas.TextOut(60, 40, "Hello");
    });
    TBitmap bitmap;
    // The bitmap has the page's size, so recorded coordinates can be used directly as pixels.
    bitmap.SetSize(200, 100);
    bitmap.Canvas()->StretchDraw(Rect(0, 0, 200, 100), *metafile);
    EXPECT_TRUE(Near(bitmap.Pixel(30, 25), clRed));
    EXPECT_TRUE(Near(bitmap.Pixel(10, 25), clBlack));  // the rectangle's left edge
    EXPECT_TRUE(Near(bitmap.Pixel(120, 20), clBlue));
    EXPECT_TRUE(Near(bitmap.Pixel(5, 5), clWhite));
    EXPECT_TRUE(Near(bitmap.Pixel(150, 60), clWhite));
    int line = 0, text = 0;
    // Columns 65 to 184 lie well inside the line from 60 to 190, so all 120 must be drawn whatever
    // happens at its ends.
    for (int x = 65; x < 185; ++x) line += bitmap.Pixel(x, 80) != clWhite;
    for (int y = 40; y < 64; ++y)
        for (int x = 60; x < 120; ++x) text += bitmap.Pixel(x, y) != clWhite;
    EXPECT_EQ(line, 120);
    // Just a lower bound, since the exact letter shapes depend on the font found.
    EXPECT_GT(text, 40);
}

TEST(MetafileCanvasTest, StretchingMapsTheFrameOntoTheTarget) {
    auto metafile = Recorded(100, 50, [](TCanvas& canvas) {
        canvas.Pen.Style = psClear;
        canvas.Brush.Color = clBlack;
        canvas.FillRect(Rect(50, 0, 100, 50));  // the right half
    });
    TBitmap bitmap;
    bitmap.SetSize(300, 200);
    // A page point (x, y) lands on (100 + 2x, 50 + 3y), so the edge at x = 50 falls on column 200,
    // between the two columns sampled below.
    bitmap.Canvas()->StretchDraw(Rect(100, 50, 300, 200), *metafile);  // twice as wide, three times as tall
    EXPECT_TRUE(Near(bitmap.Pixel(150, 100), clWhite));  // left half of the target
    EXPECT_TRUE(Near(bitmap.Pixel(250, 100), clBlack));  // right half
    EXPECT_TRUE(Near(bitmap.Pixel(298, 198), clBlack));  // reaches the target's corner
    EXPECT_TRUE(Near(bitmap.Pixel(250, 40), clWhite));   // nothing above the target
    EXPECT_TRUE(Near(bitmap.Pixel(250, 199), clBlack));
}

TEST(MetafileCanvasTest, OpaqueTextBackgroundIsRecorded) {
    auto metafile = Recorded(200, 60, [](TCanvas& canvas) {
        canvas.Brush.Color = clRed;
        canvas.Font.Height = -20;
        // The brush is solid, so the text is drawn on a red background, which the recording has to
        // carry along with the letters.
        canvas.TextOut(10, 10, "Mmmm");
    });
    TBitmap bitmap;
    bitmap.SetSize(200, 60);
    bitmap.Canvas()->StretchDraw(Rect(0, 0, 200, 60), *metafile);
    int red = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 60; ++x) red += Near(bitmap.Pixel(x, y), clRed);
    // The area holds 50 by 20, that is 1000 pixels; the letters cover part of it, so a fifth in
    // red is enough.
    EXPECT_GT(red, 200);
}

TEST(MetafileCanvasTest, OtherReferenceDevicesAreRefused) {
    TMetafile metafile;
    // The other tests pass 0 for the device; any refusal has to come from the constructor, as
    // nothing is drawn.
    EXPECT_THROW(TMetafileCanvas(&metafile, 7), std::logic_error);
}

}  // namespace
