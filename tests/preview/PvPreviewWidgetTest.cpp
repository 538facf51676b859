/*
 * Drives the print preview against a scripted A4 printer and checks page loading, zoom, scrolling,
 * drawing and the link between preview and printer. A run leaves pages in the printer and queues
 * messages; the preview loads a page when it is attached, when its page number is set or when a
 * page message is handled. The tests therefore choose with care whether they attach before or
 * after the run and when they process messages. Sizes are checked on the page image control,
 * colours on a picture grabbed from its widget.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/QtWinControl.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/Canvas.h"
#include "platform/classlib/Screen.h"
#include "preview/PvPrev.h"
#include "printing/PvMessages.h"
#include "printing/PvPrinter.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/ReportRun.h"
#include "tests/support/ScriptedPrintDriver.h"

namespace {

// An A4 portrait printer; its pages are recorded at the screen's 96 pixels
// per inch, so the page is 794 x 1123 pixels at 100 percent.
ScriptedPrintDriver& InstallA4Printer() {
    ScriptedPrintDriver& driver = InstallScriptedPrintDriver();
    driver.Add("Office").DeviceMode = MakeDeviceMode(DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES);
    return driver;
}

void BlankPage(TCanvas&, int) {}

// The preview's toolkit window, shown on its own, so that its viewport has
// a size and its scroll bars a range.
QWidget* ShowWindow(TPvPreview& preview) {
    // The handle is asked for only for its effect: the window must exist before Window() is cast
    // and used on the next line.
    preview.Handle();
    QWidget* widget = static_cast<QtControlWindow*>(preview.Window())->Widget();
    widget->show();
    return widget;
}

QWidget* ImageWidget(TPvPreview& preview) {
    preview.Handle();
    auto* content = static_cast<QtControlWindow*>(preview.Window())->ClientWidget();
    // Only direct children count, and the answer is null unless there is exactly one, so a further
    // child widget cannot be mistaken for the page image.
    auto children = content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return children.size() == 1 ? children.front() : nullptr;
}

// Compares the exact colour without tolerance, so test points must lie clear of text and other
// drawing.
bool IsColor(const QImage& image, int x, int y, Qt::GlobalColor color) {
    return image.pixelColor(x, y) == QColor(color);
}

// Lets a test compare width and height in one expectation.
struct Size {
    int32_t Width;
    int32_t Height;
    bool operator==(const Size&) const = default;
};

Size ImageSize(const TPvPreview& preview) { return {preview.PageImage->Width(), preview.PageImage->Height()}; }

class PvPreviewWidgetTest : public ::testing::Test {
protected:
    // Handles what is already waiting in the queue, so that messages from before do not reach the
    // test's own preview.
    void SetUp() override { Application->ProcessMessages(); }

    // A printer that has run `pages` blank pages, attached to the preview
    // once the run's messages are handled.
    void RunAndAttach(int pages) {
        // The order matters. The run's messages are used up while no preview is attached, so none
        // of them can later switch the preview to page width and change the zoom a test has set.
        RunPages(printer, pages, BlankPage);
        Application->ProcessMessages();
        preview.AttachPrinter(&printer);
    }

    // The declaration order is needed: the driver is installed before the printer is built, and
    // the preview is destroyed before the printer, which it still has to release if it is
    // attached.
    ScriptedPrintDriver& driver = InstallA4Printer();
    TPvPrinter printer;
    TPvPreview preview{nullptr};
};

}  // namespace

TEST_F(PvPreviewWidgetTest, StartsWithoutPrinterAtTheNoPrinterSizes) {
    EXPECT_EQ(preview.PageNumber, 1);
    EXPECT_EQ(preview.Zoom, 100);
    EXPECT_EQ(preview.ZoomMode, FixedZoom);
    EXPECT_EQ(preview.ReportPrinter, nullptr);
    EXPECT_EQ((Size{preview.Width(), preview.Height()}), (Size{250, 250}));
    EXPECT_EQ(ImageSize(preview), (Size{100, 50}));
    EXPECT_EQ(preview.PageImage->Parent(), &preview);
    EXPECT_FALSE(preview.PageImage->PageLoaded);
    EXPECT_TRUE(preview.HorzScrollBar.Tracking);
    EXPECT_TRUE(preview.VertScrollBar.Tracking);

    // Stored values come afterwards through the setters.
    preview.SetPageNumber(1);
    EXPECT_EQ(preview.PageImage->ImagePageNumber, 1);
    preview.SetZoom(100);
    // Only a zoom lays the image out; until then it keeps its 100 x 50. Letter paper measures
    // 215.9 x 279.4 mm, which gives 216 and 279 here, and frame and shadow add 4 to both.
    EXPECT_EQ(ImageSize(preview), (Size{220, 283}));
}

TEST_F(PvPreviewWidgetTest, A4PageAtFullZoomIsPaperFrameAndShadow) {
    ASSERT_EQ(Screen->PixelsPerInch, 96);
    RunAndAttach(1);
    preview.SetZoom(100);
    // The paper is 794 x 1123. The frame adds a pixel on all four sides and the shadow two more at
    // the right and bottom, hence 4 in both directions. Across, that is frame at 0, paper at 1 to
    // 794, frame at 795 and shadow at 796 and 797.
    ASSERT_EQ(ImageSize(preview), (Size{798, 1127}));
    ASSERT_TRUE(preview.PageImage->PageLoaded);

    QImage image = ImageWidget(preview)->grab().toImage();
    ASSERT_EQ(image.size(), QSize(798, 1127));
    for (auto [x, y] : std::vector<std::pair<int, int>>{{1, 1}, {794, 1}, {1, 1123}, {794, 1123}, {400, 600}})
        EXPECT_TRUE(IsColor(image, x, y, Qt::white)) << x << "," << y;
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {795, 0}, {0, 1124}, {795, 1124}, {400, 0}, {0, 600}})
        EXPECT_TRUE(IsColor(image, x, y, Qt::black)) << x << "," << y;
    // The shadow is set off by two pixels, so its right strip starts at row 2 and its bottom strip
    // at column 2.
    for (int y : {2, 600, 1126}) {
        EXPECT_TRUE(IsColor(image, 796, y, Qt::black)) << y;
        EXPECT_TRUE(IsColor(image, 797, y, Qt::black)) << y;
    }
    for (int x : {2, 400, 797}) {
        EXPECT_TRUE(IsColor(image, x, 1125, Qt::black)) << x;
        EXPECT_TRUE(IsColor(image, x, 1126, Qt::black)) << x;
    }
    // The corners the shadow leaves out keep what lay beneath.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{796, 0}, {797, 1}, {0, 1125}, {1, 1126}})
        EXPECT_FALSE(IsColor(image, x, y, Qt::black)) << x << "," << y;
}

TEST_F(PvPreviewWidgetTest, FittingFollowsTheWorkedExample) {
    RunAndAttach(1);
    preview.SetBounds(0, 0, 644, 506);

    preview.ZoomPageWidth();
    // A4 is 210 mm or 793.7 pixels wide, and 644 / 793.7 x 90 = 73.02 gives 73. At that zoom the
    // paper is 579 wide, with frame and shadow 583, and (644 - 583) / 2 = 30.5 gives a left edge
    // of 30. The image is higher than the window, so its top is 0.
    EXPECT_EQ(preview.Zoom, 73);
    EXPECT_EQ(preview.ZoomMode, FitPageWidth);
    EXPECT_EQ(ImageSize(preview), (Size{583, 823}));
    EXPECT_EQ(preview.PageImage->Left(), 30);
    EXPECT_EQ(preview.PageImage->Top(), 0);

    preview.ZoomWholePage();
    // A whole page is fitted with 95 instead of 90, and the tighter direction decides. The height
    // gives 506 / 1122.5 x 95 = 42.8, so 43, while the width would allow 77. The top is (506 -
    // 487) / 2 = 9.5, cut to 9.
    EXPECT_EQ(preview.Zoom, 43);
    EXPECT_EQ(preview.ZoomMode, FitWholePage);
    EXPECT_EQ(ImageSize(preview), (Size{345, 487}));
    EXPECT_EQ(preview.PageImage->Left(), 149);
    EXPECT_EQ(preview.PageImage->Top(), 9);

    // A resize applies the rule again.
    preview.SetBounds(0, 0, 1288, 1012);
    EXPECT_EQ(preview.Zoom, 86);
    EXPECT_EQ(preview.ZoomMode, FitWholePage);
}

TEST_F(PvPreviewWidgetTest, WithoutPrinterFittingUsesLetterSizes) {
    preview.SetBounds(0, 0, 644, 506);
    preview.ZoomPageWidth();
    EXPECT_EQ(preview.Zoom, 283);  // 644 / 215.9 x 95, not 90
    preview.ZoomWholePage();
    EXPECT_EQ(preview.Zoom, 172);  // min(283.4, 172.05)
    preview.SetZoom(100);
    EXPECT_EQ(ImageSize(preview), (Size{220, 283}));
}

TEST_F(PvPreviewWidgetTest, ZoomSetterTakesTwoToTwoThousand) {
    struct Case {
        int32_t value;
        int32_t expected;
    };
    // The cases build on each other, so their order counts. A value out of range is refused, not
    // moved to the nearest limit: 1 leaves the 100 from the start, and 2001 and -5 leave the 2000
    // set just before.
    for (Case c : {Case{1, 100}, Case{2, 2}, Case{2000, 2000}, Case{2001, 2000}, Case{-5, 2000}}) {
        preview.SetZoom(c.value);
        EXPECT_EQ(preview.Zoom, c.expected) << c.value;
    }
    // The current value lays out again and fixes the zoom.
    preview.ZoomWholePage();
    const int32_t fitted = preview.Zoom;
    // A deliberately wrong width shows whether setting the same zoom again really lays the image
    // out.
    preview.PageImage->SetWidth(10);
    preview.SetZoom(fitted);
    EXPECT_EQ(preview.ZoomMode, FixedZoom);
    EXPECT_NE(preview.PageImage->Width(), 10);
}

TEST_F(PvPreviewWidgetTest, FittingKeepsTheZoomWhenTheValueOrThePageSizeIsUnusable) {
    RunAndAttach(1);
    preview.SetZoom(100);
    // The height gives 10 / 1122.5 x 95 = 0.85, rounded to 1, which is below the least zoom of 2.
    // The mode changes all the same, so a later resize can fit the page.
    preview.SetBounds(0, 0, 10, 10);  // fitted value 1
    preview.ZoomWholePage();
    EXPECT_EQ(preview.Zoom, 100);
    EXPECT_EQ(preview.ZoomMode, FitWholePage);

    preview.SetBounds(0, 0, 644, 506);
    preview.SetZoom(100);
    // Fitting divides by the page size, so a width of 0 yields no usable zoom in either mode.
    printer.DeviceScaleX = 0;  // the page is 0 pixels wide
    preview.ZoomPageWidth();
    EXPECT_EQ(preview.Zoom, 100);
    EXPECT_EQ(preview.ZoomMode, FitPageWidth);
    preview.ZoomWholePage();
    EXPECT_EQ(preview.Zoom, 100);
    EXPECT_EQ(preview.ZoomMode, FitWholePage);
}

TEST_F(PvPreviewWidgetTest, ANarrowerImageIsCentredWithTheRemainderDropped) {
    struct Case {
        int32_t width;
        int32_t left;
    };
    preview.SetZoom(100);  // 220 wide without a printer
    // The left edge is half the spare width: 221 - 220 = 1 gives 0, 222 gives 1 and 320 gives 50.
    // At 200 the image is wider than the window, and the edge stays at 0 instead of going
    // negative.
    for (Case c : {Case{220, 0}, Case{221, 0}, Case{222, 1}, Case{200, 0}, Case{320, 50}}) {
        preview.SetBounds(0, 0, c.width, 100);
        EXPECT_EQ(preview.PageImage->Left(), c.left) << c.width;
    }
}

TEST_F(PvPreviewWidgetTest, PageNumbersOutsideTheRunAreRefusedWithoutScrolling) {
    RunAndAttach(3);
    ShowWindow(preview);
    // At 300 percent the page is larger than the window, which gives the scroll bars the range
    // they need to hold 40 and 50.
    preview.SetZoom(300);
    preview.SetPageNumber(2);
    preview.HorzScrollBar.SetPosition(40);
    preview.VertScrollBar.SetPosition(50);
    // Kept only to compare addresses: an unchanged pointer shows that the page was not loaded
    // again.
    const TMetafile* held = preview.PageImage->PageMetafile.get();
    // The run has pages 1 to 3, so 0, -1 and 4 lie outside it. Page 2 is refused for another
    // reason: it is already on display and held.
    for (int32_t refused : {0, -1, 4, 2}) {
        preview.SetPageNumber(refused);
        EXPECT_EQ(preview.PageNumber, 2) << refused;
        EXPECT_EQ(preview.PageImage->PageMetafile.get(), held) << refused;
        EXPECT_EQ(preview.HorzScrollBar.Position(), 40) << refused;
        EXPECT_EQ(preview.VertScrollBar.Position(), 50) << refused;
    }
    preview.SetPageNumber(3);
    EXPECT_EQ(preview.PageNumber, 3);
    EXPECT_EQ(preview.PageImage->ImagePageNumber, 3);
    EXPECT_EQ(preview.HorzScrollBar.Position(), 0);
    EXPECT_EQ(preview.VertScrollBar.Position(), 0);
}

TEST_F(PvPreviewWidgetTest, APageNotGivenLeavesTheImageEmptyAndIsAskedForAgain) {
    RunAndAttach(3);
    ShowWindow(preview);
    preview.SetZoom(300);
    printer.RunStatus = StatusIdle;  // the printer gives no page now
    preview.SetPageNumber(2);
    EXPECT_EQ(preview.PageNumber, 2);
    EXPECT_FALSE(preview.PageImage->PageLoaded);

    printer.RunStatus = StatusFinished;
    // Moved away from 0 so that the return to the start shows that the page was loaded anew.
    preview.HorzScrollBar.SetPosition(40);
    preview.SetPageNumber(2);  // not held: asked again
    EXPECT_TRUE(preview.PageImage->PageLoaded);
    EXPECT_EQ(preview.HorzScrollBar.Position(), 0);
}

TEST_F(PvPreviewWidgetTest, PageAvailableMessagesRefreshOnlyThePageOnDisplay) {
    std::vector<int32_t> announced;
    preview.OnPageAvailable = [&](TObject* sender, int32_t page) {
        EXPECT_EQ(sender, &preview);
        announced.push_back(page);
    };
    preview.SetBounds(0, 0, 644, 506);
    preview.AttachPrinter(&printer);
    // 150 serves as a marker: a refresh replaces it with the page width zoom of 73, so an
    // unchanged 150 means that no refresh took place.
    preview.SetZoom(150);
    printer.BeginDocument();
    printer.NewPage();
    printer.NewPage();  // page 1 ready

    // SendMessageA has the message handled before it returns. The run's own messages stay in the
    // queue because nothing processes it here, so the pages announced are just the three sent by
    // hand.
    SendMessageA(preview.Handle(), PageAvailableMessage, 2, 0);  // another page
    EXPECT_FALSE(preview.PageImage->PageLoaded);
    EXPECT_EQ(preview.Zoom, 150);

    // The page number is in the low 16 bits: 65537 is 65536 + 1, so page 1 is meant.
    SendMessageA(preview.Handle(), PageAvailableMessage, 65537, 0);  // page 1
    EXPECT_TRUE(preview.PageImage->PageLoaded);
    EXPECT_EQ(preview.Zoom, 73);
    EXPECT_EQ(preview.ZoomMode, FitPageWidth);

    preview.SetZoom(150);
    SendMessageA(preview.Handle(), PageAvailableMessage, 1, 0);  // already held
    EXPECT_EQ(preview.Zoom, 150);
    // The event is raised for each message, also for a page that is not on display or is already
    // held.
    EXPECT_EQ(announced, (std::vector<int32_t>{2, 1, 1}));
    printer.EndDocument();
}

TEST_F(PvPreviewWidgetTest, TheEmptyRunSwitchesToPageWidthAndShowsNoPage) {
    std::vector<int32_t> announced;
    preview.OnPageAvailable = [&](TObject*, int32_t page) { announced.push_back(page); };
    std::vector<int32_t> progress;
    preview.OnProgressUpdate = [&](TObject*, int32_t percent) { progress.push_back(percent); };
    preview.SetBounds(0, 0, 644, 506);
    preview.AttachPrinter(&printer);
    printer.BeginDocument();
    printer.EndDocument();
    Application->ProcessMessages();
    // A run without pages still announces page 1, which triggers the switch to page width although
    // there is nothing to load.
    EXPECT_EQ(announced, std::vector<int32_t>{1});
    EXPECT_EQ(preview.ZoomMode, FitPageWidth);
    EXPECT_EQ(preview.Zoom, 73);
    EXPECT_FALSE(preview.PageImage->PageLoaded);

    // The percentage is taken from the low 16 bits too, so 65536 + 42 reports 42.
    SendMessageA(preview.Handle(), ProgressUpdateMessage, 65536 + 42, 0);
    EXPECT_EQ(progress, std::vector<int32_t>{42});
}

TEST_F(PvPreviewWidgetTest, AReportRunWhileAttachedShowsPageOneWhenItsMessageIsHandled) {
    preview.SetBounds(0, 0, 644, 506);
    preview.AttachPrinter(&printer);
    EXPECT_TRUE(printer.PreviewActive);
    EXPECT_EQ(printer.NotifyWindow, &preview);
    RunPages(printer, 4);
    // The run only queues its message, so the preview stays empty until the queue is processed.
    EXPECT_FALSE(preview.PageImage->PageLoaded);
    Application->ProcessMessages();
    EXPECT_TRUE(preview.PageImage->PageLoaded);
    EXPECT_EQ(preview.PageImage->ImagePageNumber, 1);
    EXPECT_EQ(ImageSize(preview), (Size{583, 823}));
}

TEST_F(PvPreviewWidgetTest, AStoredFilePagesThroughAndBack) {
    ScratchFolder folder;
    const std::string file = folder.File("five.pvx");
    WriteReportFile(file, 5, 794, 1123);
    printer.LoadReportFile(file);
    preview.AttachPrinter(&printer);
    ASSERT_TRUE(preview.PageImage->PageLoaded);

    std::vector<int32_t> order{1, 2, 3, 4, 5, 4, 3, 2, 1};
    // Six entries let page numbers 1 to 5 serve as indexes; entry 0 stays unused. The first visit
    // to a page stores its bytes and later visits are compared with them.
    std::vector<std::vector<uint8_t>> seen(6);
    for (int32_t page : order) {
        preview.SetPageNumber(page);
        ASSERT_EQ(preview.PageNumber, page);
        ASSERT_TRUE(preview.PageImage->PageLoaded) << page;
        std::vector<uint8_t> bytes = preview.PageImage->PageMetafile->Bytes();
        if (seen[page].empty()) seen[page] = bytes;
        EXPECT_EQ(bytes, seen[page]) << page;  // the same page each time
    }
    // Without this check, a preview that showed the same page for every number would pass the loop
    // above.
    for (int32_t page = 2; page <= 5; ++page) EXPECT_NE(seen[page], seen[page - 1]) << page;
}

TEST_F(PvPreviewWidgetTest, AClickOnThePageReachesTheHandlersSetBeforeAttaching) {
    int clicks = 0;
    std::vector<std::pair<int32_t, int32_t>> downs;
    preview.OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, preview.PageImage);
        ++clicks;
    };
    preview.OnMouseDown = [&](TObject*, TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
        EXPECT_EQ(button, mbLeft);
        EXPECT_TRUE(shift & ssCtrl);
        downs.emplace_back(x, y);
    };
    // Attaching hands the preview's current handlers to the page image. One assigned to the
    // preview afterwards, as below, does not reach the image.
    RunAndAttach(1);
    int later = 0;
    preview.OnClick = [&](TObject*) { ++later; };  // not passed on
    preview.SetZoom(50);
    ShowWindow(preview);

    QTest::mouseClick(ImageWidget(preview), Qt::LeftButton, Qt::ControlModifier, QPoint(20, 30));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(later, 0);
    // The position is relative to the image, so the point clicked arrives unchanged.
    EXPECT_EQ(downs, (std::vector<std::pair<int32_t, int32_t>>{{20, 30}}));
}

TEST_F(PvPreviewWidgetTest, DetachingLetsGoOfThePrinterAndDestructionTouchesNone) {
    RunAndAttach(2);
    preview.AttachPrinter(nullptr);
    EXPECT_FALSE(printer.PreviewActive);
    EXPECT_EQ(printer.NotifyWindow, nullptr);
    EXPECT_EQ(preview.ReportPrinter, nullptr);
    EXPECT_EQ(preview.PageImage->ReportPrinter, nullptr);
    EXPECT_FALSE(preview.PageImage->PageLoaded);

    // Destroyed later, the preview finds no printer; one still attached is
    // let go of first.
    auto attached = std::make_unique<TPvPreview>(nullptr);
    attached->AttachPrinter(&printer);
    EXPECT_TRUE(printer.PreviewActive);
    // Destroying the preview clears the printer's side of the link as well, so the printer does
    // not go on notifying a window that is gone.
    attached.reset();
    EXPECT_FALSE(printer.PreviewActive);
    EXPECT_EQ(printer.NotifyWindow, nullptr);
}

TEST_F(PvPreviewWidgetTest, AnOldPrinterNotifyingAnotherWindowIsLeftAlone) {
    RunAndAttach(1);
    MessageRecorder other;
    // Stands for another window having taken the printer over: on changing printers, the preview
    // may release the old one only while it is itself the window notified.
    printer.NotifyWindow = &other;
    TPvPrinter second;
    preview.AttachPrinter(&second);
    EXPECT_EQ(printer.NotifyWindow, &other);
    EXPECT_TRUE(printer.PreviewActive);
    EXPECT_EQ(second.NotifyWindow, &preview);
    EXPECT_TRUE(second.PreviewActive);
    // The second printer is a local and is destroyed before the fixture's preview, so it must be
    // detached first.
    preview.AttachPrinter(nullptr);
}

TEST_F(PvPreviewWidgetTest, AnImageOfOneHundredByFiftyHoldingAPage) {
    TWinControl parent(nullptr);
    TPvPreviewImage image(nullptr);
    image.SetParent(&parent);
    parent.Handle();
    RunPages(printer, 1, BlankPage);
    image.ReportPrinter = &printer;
    image.LoadPage(1);
    ASSERT_EQ((Size{image.Width(), image.Height()}), (Size{100, 50}));
    ASSERT_TRUE(image.PageLoaded);
    auto* content = static_cast<QtControlWindow*>(parent.Window())->ClientWidget();
    QImage shot = content->findChild<QWidget*>()->grab().toImage();
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            // An image of 100 x 50 leaves 96 x 46 for the paper: columns 1 to 96 and rows 1 to 46,
            // framed at 0, 97 and 47, with the shadow in the last two columns and rows. The corner
            // pixels that fit none of the three conditions are not checked.
            const bool white = x >= 1 && x <= 96 && y >= 1 && y <= 46;
            const bool frame = ((x == 0 || x == 97) && y <= 47) || ((y == 0 || y == 47) && x <= 97);
            const bool shadow = (x >= 98 && y >= 2) || (y >= 48 && x >= 2);
            if (white) {
                EXPECT_TRUE(IsColor(shot, x, y, Qt::white)) << x << "," << y;
            } else if (frame || shadow) {
                EXPECT_TRUE(IsColor(shot, x, y, Qt::black)) << x << "," << y;
            }
        }
    image.ReportPrinter = nullptr;
}

TEST_F(PvPreviewWidgetTest, APageThatCannotBeReadIsShownBlankAndItsErrorPasses) {
    ScratchFolder folder;
    const std::string file = folder.File("damaged.pvx");
    WriteReportFile(file, 3, 794, 1123);
    {
        // Page 2's image loses its header record type.
        std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
        // The four bytes at offset 132 hold a position in the file, and the damage is written 8
        // bytes after it. The stream closes at the end of this block, so the change is on disk
        // before the file is loaded.
        int32_t next = 0;
        bytes.seekg(128 + 4);
        bytes.read(reinterpret_cast<char*>(&next), 4);
        bytes.seekp(next + 8);
        bytes.write("\x7f\x7f\x7f\x7f", 4);
    }
    printer.LoadReportFile(file);
    preview.AttachPrinter(&printer);
    ShowWindow(preview);
    preview.SetZoom(300);
    preview.HorzScrollBar.SetPosition(40);
    // The error reaches the caller, but only after the preview has moved to page 2, dropped the
    // old page and scrolled back to the start.
    EXPECT_THROW(preview.SetPageNumber(2), std::exception);
    EXPECT_EQ(preview.PageNumber, 2);
    EXPECT_FALSE(preview.PageImage->PageLoaded);
    EXPECT_EQ(preview.HorzScrollBar.Position(), 0);
    // Blank paper in its frame, without the page's text.
    QImage shot = ImageWidget(preview)->grab().toImage();
    const int w = shot.width(), h = shot.height();
    EXPECT_TRUE(IsColor(shot, 0, 0, Qt::black));
    // The last paper pixel is at w - 4 and h - 4, since the frame and two shadow pixels follow it.
    // Every seventh pixel is sampled, and the first wrong one ends the test.
    for (int y = 1; y < h - 3; y += 7)
        for (int x = 1; x < w - 3; x += 7) ASSERT_TRUE(IsColor(shot, x, y, Qt::white)) << x << "," << y;
    preview.SetPageNumber(3);
    EXPECT_TRUE(preview.PageImage->PageLoaded);
}

TEST_F(PvPreviewWidgetTest, AResizeByTheToolkitFitsThePageAgain) {
    RunAndAttach(1);
    preview.SetBounds(0, 0, 644, 506);
    preview.ZoomPageWidth();
    // The widget is resized directly, not through SetBounds, so the control has to learn its new
    // size from the toolkit. The zoom becomes 1288 / 793.7 x 90 = 146.05, so 146.
    ShowWindow(preview)->resize(1288, 506);
    Application->ProcessMessages();
    EXPECT_EQ(preview.Width(), 1288);
    EXPECT_EQ(preview.Zoom, 146);
    EXPECT_EQ(preview.ZoomMode, FitPageWidth);
}
