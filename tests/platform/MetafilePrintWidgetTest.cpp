// A recorded page drawn on a PDF the way a print job draws it: the text
// must arrive in the PDF as text, not as the outlines of its letters.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/backend/QtCanvasPainter.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/MetafileCanvas.h"

namespace {

constexpr int32_t kPageWidth = 794;
constexpr int32_t kPageHeight = 1123;

// The canvas writes to the metafile through a plain pointer. It is declared after the metafile, so
// it is destroyed first and never outlives what it points to.
std::unique_ptr<TMetafile> RecordedPage() {
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetWidth(kPageWidth);
    metafile->SetHeight(kPageHeight);
    TMetafileCanvas canvas(metafile.get(), 0);
    canvas.Brush.Style = bsClear;
    canvas.Rectangle(38, 38, kPageWidth - 38, kPageHeight - 38);
    canvas.Font.Size = 14;
    canvas.Font.Style = fsBold | fsUnderline;
    canvas.TextOut(50, 45, "Quarterly statement");
    canvas.Font.Size = 10;
    canvas.Font.Style = 0;
    // This text is recorded with a solid brush and the other two with a clear one, so the test
    // looks for text drawn in both ways.
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clGray;
    canvas.TextOut(50, 90, "Delivered to Zürich");
    canvas.Brush.Style = bsClear;
    canvas.TextOut(600, 90, "1,037.00");
    canvas.MoveTo(50, 110);
    canvas.LineTo(kPageWidth - 50, 110);
    return metafile;
}

// Runs the command through the shell, so redirections in it work, and returns what it wrote to
// standard output. A pipe that can't be opened gives an empty string and the exit status is
// dropped, so callers can judge by the text alone.
std::string Output(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
    return text;
}

// Printer resolutions and stretches: as recorded, and squeezed in height as
// when a page goes onto paper of other proportions.
struct Stretch {
    int resolution;
    double heightShare;
};

class MetafilePrintWidgetTest : public ::testing::TestWithParam<Stretch> {};

TEST_P(MetafilePrintWidgetTest, PrintedPageCarriesTheRecordedText) {
    if (Output("pdftotext -v 2>&1").find("pdftotext") == std::string::npos) GTEST_SKIP() << "no pdftotext";
    const Stretch stretch = GetParam();
    auto page = RecordedPage();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath("page.pdf");
    {
        // The inner block matters: leaving it destroys the canvas, the painter and the writer in
        // that order, which completes the PDF before pdftotext reads it.
        QPdfWriter pdf(file);
        // Set before the painter starts and before width() and height() are read, since both are
        // counted in pixels of this resolution.
        pdf.setResolution(stretch.resolution);
        QPainter painter(&pdf);
        QtCanvasPainter canvas(&painter);
        canvas.StretchDraw(TRect{0, 0, pdf.width(), static_cast<int32_t>(pdf.height() * stretch.heightShare)}, *page);
    }
    // The final dash sends the extracted text to standard output, where Output collects it.
    const std::string text = Output("pdftotext -layout '" + file.toStdString() + "' - 2>/dev/null");
    for (const char* expected : {"Quarterly statement", "Delivered to Zürich", "1,037.00"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " not in:\n" << text;
}

// With 0.8 the page keeps its full width but takes four fifths of the height, so the letters are
// scaled unevenly.
INSTANTIATE_TEST_SUITE_P(Resolutions, MetafilePrintWidgetTest,
                         ::testing::Values(Stretch{600, 1.0}, Stretch{300, 1.0}, Stretch{600, 0.8}));

}  // namespace
