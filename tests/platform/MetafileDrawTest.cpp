/*
 * Exercises metafile drawing from end to end: images come from corpus files or are recorded
 * through a metafile canvas, are stretched onto a bitmap, and are judged by the bitmap's pixels
 * and by whether the metafile holds a picture afterwards. The picture is queried after StretchDraw
 * throughout, so the checks describe the state that drawing leaves behind. Recorded images are
 * used only once their canvas has gone out of scope. The corpus tests skip themselves when their
 * files are absent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/classlib/Bitmap.h"
#include "platform/classlib/Exception.h"
#include "platform/classlib/MemoryStream.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/MetafileCanvas.h"
#include "tests/support/Corpus.h"

namespace {

// A4 at 96 pixels per inch, the preview's page at 100 %.
constexpr int32_t kPageWidth = 794;
constexpr int32_t kPageHeight = 1123;

// Exceptions from loading pass through to the caller, which is how the damaged-image test learns
// of a refusal.
std::unique_ptr<TMetafile> Loaded(const std::vector<unsigned char>& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Writing leaves the position at the end, so without this step loading would start past the
    // data.
    stream.SetPosition(0);
    auto metafile = std::make_unique<TMetafile>();
    metafile->LoadFromStream(stream);
    return metafile;
}

// Samples every fourth pixel in both directions, so a 200 x 200 bitmap costs 2500 reads. Zero
// means that no sampled pixel differs from white; a thin mark between samples goes unseen.
int InkOf(const TBitmap& bitmap) {
    int ink = 0;
    for (int y = 0; y < bitmap.Height(); y += 4)
        for (int x = 0; x < bitmap.Width(); x += 4) ink += bitmap.Pixel(x, y) != clWhite;
    return ink;
}

// Overwrites four bytes in the machine's own order without checking bounds: offset + 4 must not
// exceed the vector's size.
void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

TEST(MetafileDrawTest, EveryCorpusImageDrawsOnAnImage) {
    const std::vector<std::string> files = CorpusFiles("emf");
    if (files.empty()) GTEST_SKIP() << "no EMF corpus beside the project";
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::unique_ptr<TMetafile> metafile;
        ASSERT_NO_THROW(metafile = Loaded(ReadWholeFile(file)));
        TBitmap bitmap;
        bitmap.SetSize(kPageWidth, kPageHeight);
        bitmap.Canvas()->StretchDraw(Rect(0, 0, kPageWidth, kPageHeight), *metafile);
        EXPECT_NE(metafile->Picture(), nullptr);
        EXPECT_GT(InkOf(bitmap), 0);
    }
}

TEST(MetafileDrawTest, DamagedImagesAreRefusedOrDrawnWithoutFault) {
    const std::vector<std::string> files = CorpusFiles("emf-damaged");
    if (files.empty()) GTEST_SKIP() << "no damaged EMF corpus beside the project";
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::unique_ptr<TMetafile> metafile;
        try {
            metafile = Loaded(ReadWholeFile(file));
        } catch (const Exception&) {
            continue;  // refused when loaded: fine
        }
        TBitmap bitmap;
        bitmap.SetSize(kPageWidth / 2, kPageHeight / 2);
        // Once an image has loaded, drawing may leave the bitmap blank but must not throw,
        // whatever the exception's type.
        EXPECT_NO_THROW(bitmap.Canvas()->StretchDraw(Rect(0, 0, kPageWidth / 2, kPageHeight / 2), *metafile));
    }
}

// A page recorded by the canvas, then its header's frame and bounds made
// enormous: the picture still fits the target and drawing it stays cheap,
// figures spilling over the frame included.
TEST(MetafileDrawTest, EnormousFrameIsStretchedLikeAnyOther) {
    TMetafile metafile;
    metafile.SetWidth(100);
    metafile.SetHeight(100);
    {
        // The inner block destroys the canvas before Bytes() reads the recording.
        TMetafileCanvas canvas(&metafile, 0);
        canvas.Pen.Style = psDash;
        canvas.MoveTo(-200000000, -200000000);
        canvas.LineTo(200000000, 200000000);
        canvas.Brush.Color = clBlack;
        canvas.Ellipse(-200000000, -200000000, 200000000, 200000000);
        canvas.TextOut(10000000, 10000000, "far away");
    }
    std::vector<uint8_t> bytes = metafile.Bytes();
    constexpr uint32_t kMax = std::numeric_limits<int32_t>::max();
    // Left and top, at offsets 8 and 12, keep their recorded values; only the far corner moves.
    for (size_t offset : {16u, 20u}) PutU32(bytes, offset, kMax);  // bounds right, bottom
    for (size_t offset : {32u, 36u}) PutU32(bytes, offset, kMax);  // frame right, bottom
    TMetafile enormous;
    enormous.SetBytes(bytes);
    // The frame counts hundredths of a millimetre, so 2147483647 is about 21 km, or some 81
    // million pixels at 96 per inch, far above this bound.
    EXPECT_GT(enormous.Width(), 1000000);

    TBitmap bitmap;
    bitmap.SetSize(200, 200);
    // The target leaves a 50-pixel margin on each side, where spilled ink would show.
    bitmap.Canvas()->StretchDraw(Rect(50, 50, 150, 150), enormous);
    EXPECT_NE(enormous.Picture(), nullptr);
    EXPECT_EQ(bitmap.Pixel(10, 10), clWhite);  // nothing outside the target
    EXPECT_EQ(bitmap.Pixel(190, 190), clWhite);
}

// Straight edges of a page drawn at its own size land on the very pixels
// that the canvas sets when it draws the same calls directly.
TEST(MetafileDrawTest, PageAtItsOwnSizeCoversThePixelsOfDirectDrawing) {
    // Taking the base canvas type lets one list of calls drive both the bitmap and the recorder,
    // so the two cannot drift apart.
    auto draw = [](TCanvas& canvas) {
        canvas.Brush.Color = clRed;
        canvas.Rectangle(10, 10, 50, 40);
        canvas.Pen.Width = 3;
        canvas.Rectangle(60, 10, 100, 40);
        canvas.Pen.Width = 1;
        canvas.Pen.Style = psClear;
        canvas.Rectangle(110, 10, 150, 40);
        canvas.Pen.Style = psSolid;
        canvas.Brush.Color = clBlue;
        canvas.FillRect(Rect(160, 10, 190, 40));
        canvas.MoveTo(10, 60);
        canvas.LineTo(190, 60);
        canvas.LineTo(190, 90);
        canvas.Pen.Style = psDash;
        canvas.MoveTo(10, 70);
        canvas.LineTo(180, 70);
    };
    TBitmap direct;
    direct.SetSize(200, 100);
    draw(*direct.Canvas());
    TMetafile metafile;
    metafile.SetWidth(200);
    metafile.SetHeight(100);
    {
        TMetafileCanvas canvas(&metafile, 0);
        draw(canvas);
    }
    TBitmap played;
    played.SetSize(200, 100);
    played.Canvas()->StretchDraw(Rect(0, 0, 200, 100), metafile);
    // Compares every pixel, since the coarse sampling of InkOf could miss an edge that is off by
    // one.
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) differing += played.Pixel(x, y) != direct.Pixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST(MetafileDrawTest, ImageOfTooManyRecordsDrawsNothing) {
    auto recordLines = [](int lines) {
        auto metafile = std::make_unique<TMetafile>();
        metafile->SetWidth(200);
        metafile->SetHeight(200);
        // Declared after the metafile it points to, the canvas is destroyed when the lambda
        // returns, so callers receive a finished recording.
        TMetafileCanvas canvas(metafile.get(), 0);
        canvas.MoveTo(0, 0);
        // Zigzags between the left and right edges, moving down a row every two lines: i = 0 to 3
        // gives (0,0), (199,0), (0,1), (199,1). The row wraps after 400 lines, so any count stays
        // inside the picture.
        for (int i = 0; i < lines; ++i) canvas.LineTo(i % 2 ? 199 : 0, (i / 2) % 200);
        return metafile;
    };
    // Each line is one record; a few more make up header, pen and end.
    auto many = recordLines(120000);
    // Rules out an empty recording as the reason for the missing picture below.
    ASSERT_FALSE(many->Empty());
    TBitmap bitmap;
    bitmap.SetSize(200, 200);
    bitmap.Canvas()->StretchDraw(Rect(0, 0, 200, 200), *many);
    EXPECT_EQ(many->Picture(), nullptr);
    EXPECT_EQ(InkOf(bitmap), 0);

    auto some = recordLines(2000);
    // Reuses the bitmap that the refused image left white, so ink found now comes from this
    // drawing.
    bitmap.Canvas()->StretchDraw(Rect(0, 0, 200, 200), *some);
    EXPECT_NE(some->Picture(), nullptr);
    EXPECT_GT(InkOf(bitmap), 0);
}

}  // namespace
