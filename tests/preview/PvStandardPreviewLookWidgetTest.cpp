/*
 * Checks what the standard preview window and its glyphs look like. One test fills the window with
 * a drawn three-page report, grabs it as a picture and compares it band by band with a stored one,
 * allowing small differences. The other renders the toolbar drawings at two sizes and counts
 * opaque and transparent pixels. The window test depends on its order: attach, run, show, process
 * messages, then grab.
 */
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/classlib/Application.h"
#include "platform/classlib/Canvas.h"
#include "preview/PvPrev.h"
#include "printing/PvPrntr.h"
#include "tests/support/ReportRun.h"
#include "tests/support/ScriptedPrintDriver.h"
#include "tests/support/ToolkitWidgets.h"

namespace {

// A page as a report draws it: a title, a frame and lines of figures.
void SalesPage(TPvPrinter& printer, TCanvas& canvas) {
    // A negative font height sets the height of the characters themselves, without the line's
    // internal leading.
    canvas.Font.Height = -printer.ToDeviceHeight(60);
    canvas.Font.Style = fsBold;
    canvas.TextOut(printer.ToDeviceX(200), printer.ToDeviceY(200), "Quarterly sales");
    canvas.Font.Style = 0;
    canvas.Font.Height = -printer.ToDeviceHeight(35);
    // With a clear brush, the rectangle is drawn as an outline and does not fill the area behind
    // it.
    canvas.Brush.Style = bsClear;
    canvas.Rectangle(printer.ToDeviceX(200), printer.ToDeviceY(320), printer.ToDeviceX(1900), printer.ToDeviceY(1400));
    for (int row = 0; row < 12; ++row) {
        // The last row starts at 360 + 11 x 85 = 1295, still inside the frame that ends at 1400.
        int32_t y = printer.ToDeviceY(360 + row * 85);
        canvas.TextOut(printer.ToDeviceX(260), y, "Region " + std::to_string(row + 1));
        canvas.TextOut(printer.ToDeviceX(1400), y, std::to_string(1200 + row * 317) + ".00");
    }
}

// The share of pixels in the band of rows whose colour differs noticeably.
double DifferingShare(const QImage& actual, const QImage& expected, int top, int bottom) {
    // Counts a pixel when its most different colour channel is off by more than 48, so 48 passes
    // and 49 counts. The bottom row is not included, and an empty band gives 0. Both pictures must
    // have the same size, which the caller asserts first.
    int64_t differing = 0;
    int64_t total = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < actual.width(); ++x) {
            QColor a = actual.pixelColor(x, y);
            QColor e = expected.pixelColor(x, y);
            int delta =
                std::max({std::abs(a.red() - e.red()), std::abs(a.green() - e.green()), std::abs(a.blue() - e.blue())});
            differing += delta > 48 ? 1 : 0;
            ++total;
        }
    return total ? static_cast<double>(differing) / static_cast<double>(total) : 0.0;
}

const std::string ExpectedScreenshot = std::string(PV_SOURCE_DIR) + "/tests/preview/fixtures/standard-preview.png";

}  // namespace

// The window's look at its designed size, against the committed picture
// (set PV_UPDATE_SCREENSHOTS=1 to take a new one after a wanted change).
TEST(PvStandardPreviewLookWidgetTest, WindowAtItsDesignedSizeLooksAsRecorded) {
    InstallScriptedPrintDriver().Add("Office").DeviceMode = MakeDeviceMode(DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES);
    // Declared before the window so that it outlives it.
    TPvPrinter printer;
    auto window = std::make_unique<TPvStandardPreview>(nullptr);
    window->ReportPrinter = &printer;
    window->PvPreview->AttachPrinter(&printer);
    window->ZoomToWidth->SetDown(true);
    RunPages(printer, 3, [&](TCanvas& canvas, int) { SalesPage(printer, canvas); });
    window->Show();
    Application->ProcessMessages();
    // The handlers are called directly, so the status line, the page count and the zoom are
    // settled before the picture is taken.
    window->UpdatePageStatus();
    window->PvPreviewPageAvailable(window->PvPreview, 3);
    window->ZoomToWidthClick(window->ZoomToWidth);
    Application->ProcessMessages();
    QImage actual = WidgetOf(*window)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(actual.size(), QSize(644, 557));

    // The variable only has to exist; its value is not read. The new picture is saved before the
    // stored one is loaded, so such a run compares the window with itself.
    if (std::getenv("PV_UPDATE_SCREENSHOTS")) actual.save(QString::fromStdString(ExpectedScreenshot));
    QImage expected(QString::fromStdString(ExpectedScreenshot));
    ASSERT_FALSE(expected.isNull()) << "no recorded picture " << ExpectedScreenshot;
    expected = expected.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), actual.size());
    const int toolBar = window->ToolBar1->Height();
    const int statusTop = window->StatusBar->Top();
    // The bands are measured apart so that a change in a narrow bar is not lost in the large page
    // area. A band 19 rows high has 644 x 19 = 12236 pixels, for example, so 245 differing ones
    // are too many.
    EXPECT_LT(DifferingShare(actual, expected, 0, toolBar), 0.02) << "tool bar";
    EXPECT_LT(DifferingShare(actual, expected, toolBar, statusTop), 0.02) << "page area";
    EXPECT_LT(DifferingShare(actual, expected, statusTop, actual.height()), 0.02) << "status bar";
    window->PvPreview->AttachPrinter(nullptr);
}

// Drawn from their vector drawing at every size asked (16 pixels, and 32 on a
// screen of twice the density), with a transparent ground.
TEST(PvStandardPreviewLookWidgetTest, GlyphsAreDrawnAtEachScaleOnATransparentGround) {
    TImageList images(nullptr);
    for (const char* glyph : {"zoom-fit", "zoom-100", "zoom-width", "first-page", "previous-page", "next-page",
                              "last-page", "printer-setup", "print", "load-report", "save-report"}) {
        std::string name = std::string("preview/") + glyph + ".svg";
        images.AddGlyph(name);
        // The image list takes the bare name, while the icon needs the ":/" prefix of Qt's
        // resource paths.
        QIcon icon(QStringLiteral(":/") + QString::fromStdString(name));
        for (int size : {16, 32}) {
            QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(image.size(), QSize(size, size)) << glyph;
            int opaque = 0, clear = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    int alpha = qAlpha(image.pixel(x, y));
                    // Half-transparent pixels at smoothed edges count as neither opaque nor clear.
                    opaque += alpha == 255;
                    clear += alpha == 0;
                }
            // The limit is a tenth of the area, rounded down: at 16 pixels 256 / 10 = 25, so at
            // least 26 opaque pixels are needed, and at 32 at least 103. This catches a drawing
            // that renders empty.
            EXPECT_GT(opaque, size * size / 10) << glyph << " at " << size;
            EXPECT_GT(clear, 0) << glyph << " has no transparent ground at " << size;
        }
    }
    EXPECT_EQ(images.Count(), 11);
    // A name without a drawing is reported at once instead of adding an empty image.
    EXPECT_THROW(images.AddGlyph("preview/no-such-glyph.svg"), Exception);
}
