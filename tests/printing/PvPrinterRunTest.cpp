/*
 * Drives runs through BeginDocument, NewPage and EndDocument or AbortDocument against a scripted
 * print driver and checks status, counters, stored pages, posted messages and print jobs. NewPage
 * finishes the page before it and opens the next, so ReadyPages stays one behind PageTotal while a
 * page is open. Messages to the preview are posted and arrive only when the application's loop
 * runs, so the tests pump it before they compare. The second fixture sends the same kind of run to
 * the printer, where the page range decides which pages become sheets.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "pages/PvPageList.h"
#include "pages/PvStream.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/Canvas.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/Screen.h"
#include "printing/PrinterSettings.h"
#include "printing/PvError.h"
#include "printing/PvMessages.h"
#include "printing/PvPrinter.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/ReportRun.h"
#include "tests/support/ScriptedPrintDriver.h"

namespace {

// One printer at 600 ppi that takes orientation, paper size and copies;
// installed before the fixture's printer is made, which reads it.
ScriptedPrintDriver& InstallOfficePrinter() {
    ScriptedPrintDriver& driver = InstallScriptedPrintDriver();
    driver.Add("Office").DeviceMode = MakeDeviceMode(DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES);
    return driver;
}

class PvPrinterRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Empties the queue before the recorder is attached, so that messages posted earlier are
        // not counted in this test.
        Application->ProcessMessages();
        printer.NotifyWindow = &preview;
    }

    // The page-available values that reached the preview, once the loop ran.
    std::vector<WPARAM> PagesAnnounced() {
        Application->ProcessMessages();
        return preview.Values(PageAvailableMessage);
    }

    ScriptedPrintDriver& driver = InstallOfficePrinter();
    // Declared above the printer and so destroyed after it; NotifyWindow points at a living window
    // as long as the printer exists.
    MessageRecorder preview;
    TPvPrinter printer;
};

using Values = std::vector<WPARAM>;

}  // namespace

TEST_F(PvPrinterRunTest, AnEmptyRunAnnouncesOnePageAvailableWithOne) {
    printer.BeginDocument();
    printer.EndDocument();
    EXPECT_EQ(PagesAnnounced(), Values{1});
    EXPECT_EQ(printer.PageTotal, 0);
    EXPECT_EQ(printer.ReadyPages, 1);
    EXPECT_EQ(printer.RunStatus, StatusFinished);
    ASSERT_NE(printer.PageStream, nullptr);
    // The 128 bytes are the file header alone; the first page record would start right behind it.
    EXPECT_EQ(printer.PageStream->Size(), 128);
    EXPECT_EQ(printer.PageStore->StoredPages, 0);
}

TEST_F(PvPrinterRunTest, AThreePageRunAnnouncesEachFinishedPageOnlyWhenTheLoopRuns) {
    printer.BeginDocument();
    printer.NewPage();
    printer.NewPage();
    // The second NewPage finished page 1, hence one ready page, while the total already counts
    // page 2, which is still open.
    EXPECT_EQ(printer.ReadyPages, 1);
    EXPECT_EQ(printer.PageTotal, 2);
    EXPECT_TRUE(preview.Messages.empty());  // posted, not yet handled
    printer.NewPage();
    printer.EndDocument();
    EXPECT_EQ(PagesAnnounced(), (Values{1, 2, 3}));
    EXPECT_EQ(printer.PageStore->StoredPages, 3);
    EXPECT_EQ(printer.ReadyPages, 3);
    EXPECT_EQ(printer.PageTotal, 3);
}

TEST_F(PvPrinterRunTest, MetafilePagesAreRecordedAtTheScreensResolution) {
    ASSERT_EQ(Screen->PixelsPerInch, 96);
    for (TPrinterOrientation orientation : {poPortrait, poLandscape}) {
        TPvPrinter run;
        run.SetPaperOrientation(orientation);
        RunPages(run, 1);
        auto page = run.FetchPage(1);
        ASSERT_NE(page, nullptr);
        // A4 is 210 by 297 mm. In tenths of a millimetre at 96 pixels per inch, 2100 * 96 / 254 =
        // 793.7 gives 794 and 2970 * 96 / 254 = 1122.5 gives 1123. At the printer's 600 ppi the
        // width would be 4961.
        EXPECT_EQ(page->Width(), orientation == poPortrait ? 794 : 1123);
        EXPECT_EQ(page->Height(), orientation == poPortrait ? 1123 : 794);
    }
}

TEST_F(PvPrinterRunTest, MisusedCallsRaiseAndChangeNothing) {
    try {
        printer.NewPage();
        FAIL();
    } catch (const EPvError& e) {
        EXPECT_STREQ(e.what(), "Illegal call to NewPage");
    }
    RunPages(printer, 2);
    // With the run already finished there is nothing to cancel, so CancelRequested must still be
    // false below.
    printer.RequestCancel();
    EXPECT_THROW(printer.NewPage(), EPvError);
    try {
        printer.BeginDocument();
        FAIL();
    } catch (const EPvError& e) {
        EXPECT_STREQ(e.what(), "PvPrinter not ready");
    }
    EXPECT_EQ(printer.RunStatus, StatusFinished);
    // The count of ready pages is back at 0 although this run announced 1 and 2. The last check of
    // this test, which finds just those two values, shows that the reset posted no message.
    EXPECT_EQ(printer.ReadyPages, 0);
    EXPECT_FALSE(printer.CancelRequested);
    EXPECT_EQ(printer.PageTotal, 2);
    EXPECT_EQ(printer.PageStore->StoredPages, 2);
    // On a finished run both calls do nothing: they raise no error and announce no further page.
    printer.EndDocument();
    printer.AbortDocument();
    EXPECT_EQ(PagesAnnounced(), (Values{1, 2}));
}

TEST_F(PvPrinterRunTest, ARefusedBeginDocumentGivesUpTheOpenPageWithoutStoringIt) {
    printer.BeginDocument();
    printer.NewPage();
    printer.NewPage();
    EXPECT_THROW(printer.BeginDocument(), EPvError);
    printer.PageCanvas->TextOut(1, 1, "still drawing");
    printer.EndDocument();
    // Only page 1 counts, stored by the second NewPage. Page 2 was given up by the refused call,
    // yet its canvas has to take drawing until EndDocument closes it.
    EXPECT_EQ(printer.PageStore->StoredPages, 1);
    EXPECT_EQ(printer.PageCanvas, nullptr);
}

TEST_F(PvPrinterRunTest, ARefusedBeginDocumentTwiceKeepsTheGivenUpPageAliveForItsCanvas) {
    printer.BeginDocument();
    printer.NewPage();
    printer.NewPage();
    EXPECT_THROW(printer.BeginDocument(), EPvError);
    EXPECT_THROW(printer.BeginDocument(), EPvError);
    printer.PageCanvas->TextOut(1, 1, "still drawing");
    printer.NewPage();  // closing the canvas writes into the given-up page
    printer.EndDocument();
    // Three pages were opened: page 1 was stored by the second NewPage, page 2 was given up, and
    // the page opened last was stored by EndDocument.
    EXPECT_EQ(printer.PageStore->StoredPages, 2);
}

TEST_F(PvPrinterRunTest, AbortingWithPageTwoOpenStoresItAsFarAsItWasDrawn) {
    printer.BeginDocument();
    printer.NewPage();
    printer.NewPage();
    printer.PageCanvas->TextOut(10, 10, "half a page");
    printer.AbortDocument();
    EXPECT_EQ(printer.PageStore->StoredPages, 2);
    EXPECT_EQ(printer.PageTotal, 2);
    // Aborting stores the open page without counting it as ready, so the preview hears of page 1
    // only.
    EXPECT_EQ(printer.ReadyPages, 1);
    EXPECT_EQ(printer.RunStatus, StatusFinished);
    EXPECT_NE(printer.FetchPage(2), nullptr);
    // Finish was not called: the header still counts the first page only.
    printer.PageStream->SetPosition(8);
    // The header keeps its page count as a 32-bit integer at byte 8.
    int32_t headerCount = 0;
    printer.PageStream->ReadBuffer(&headerCount, 4);
    EXPECT_EQ(headerCount, 1);
    EXPECT_EQ(PagesAnnounced(), Values{1});
}

TEST_F(PvPrinterRunTest, PreviewGoingAwayDuringARunCancelsItAndTellsTheHookFirst) {
    int calls = 0;
    bool activeInHook = false;
    printer.AfterPreviewHook = [&](TPvPrinter* sender) {
        EXPECT_EQ(sender, &printer);
        ++calls;
        // Samples the flag from inside the hook, which proves that the hook runs before the flag
        // is cleared.
        activeInHook = printer.PreviewActive;
    };
    printer.SetPreviewActive(true);
    printer.BeginDocument();
    printer.SetPreviewActive(false);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(activeInHook);
    EXPECT_FALSE(printer.PreviewActive);
    EXPECT_TRUE(printer.CancelRequested);
    // The cancel is only a request: the run stays open until EndDocument or AbortDocument is
    // called.
    EXPECT_EQ(printer.RunStatus, StatusRunning);

    printer.EndDocument();
    // Cleared by hand, so that the last check can tell whether a preview that leaves without a run
    // asks for a cancel.
    printer.CancelRequested = false;
    printer.SetPreviewActive(false);  // no change: no hook
    printer.SetPreviewActive(true);
    printer.SetPreviewActive(true);
    EXPECT_EQ(calls, 1);
    printer.AfterPreviewHook = [](TPvPrinter*) { throw std::runtime_error("hook failed"); };
    // The hook's error reaches the caller, but the flag must be cleared all the same, or the
    // printer would go on believing in a preview that is gone.
    EXPECT_THROW(printer.SetPreviewActive(false), std::runtime_error);
    EXPECT_FALSE(printer.PreviewActive);
    EXPECT_FALSE(printer.CancelRequested);  // no run in progress
}

TEST_F(PvPrinterRunTest, EveryValueSettingPostsAndNoWindowPostsNothing) {
    printer.SetProgressPercent(10);
    printer.SetProgressPercent(10);
    // 65537 is one more than 16 bits can hold plus one; cut to 16 bits it would arrive as 1.
    printer.SetReadyPages(65537);
    Application->ProcessMessages();
    EXPECT_EQ(preview.Values(ProgressUpdateMessage), (Values{10, 10}));
    EXPECT_EQ(preview.Values(PageAvailableMessage), Values{65537});
    EXPECT_EQ(preview.Messages[0].LParam, 0);

    preview.Messages.clear();
    printer.NotifyWindow = nullptr;
    printer.SetProgressPercent(20);
    printer.SetReadyPages(4);
    Application->ProcessMessages();
    EXPECT_EQ(printer.ProgressPercent, 20);
    EXPECT_EQ(printer.ReadyPages, 4);
    EXPECT_TRUE(preview.Messages.empty());
}

TEST(PvPrinterPrintRangeTest, PageInPrintRange) {
    InstallScriptedPrintDriver();
    TPvPrinter printer;
    struct Case {
        int32_t first, last, page;
        bool inside;
    };
    // A limit of 0 or below leaves its end open: from 3 to 0, page 2 is outside and page 3 inside;
    // from 0 to 5, page 5 is inside and page 6 outside. A last page below the first, as in 4 to 2,
    // holds no page, not even page 4 itself.
    for (Case c : {Case{0, 0, 1, true}, Case{0, 0, 999, true}, Case{3, 0, 2, false}, Case{3, 0, 3, true},
                   Case{0, 5, 5, true}, Case{0, 5, 6, false}, Case{-1, -1, 7, true}, Case{4, 2, 3, false},
                   Case{4, 2, 4, false}}) {
        printer.FirstPrintPage = c.first;
        printer.LastPrintPage = c.last;
        // PageInPrintRange takes no argument; it judges the page whose number is PageTotal, which
        // during a run is the page opened last.
        printer.PageTotal = c.page;
        EXPECT_EQ(printer.PageInPrintRange(), c.inside) << c.first << " " << c.last << " " << c.page;
    }
}

namespace {

// A printed run on the scripted printer, at 600 ppi.
class PvPrinterPrintedRunTest : public PvPrinterRunTest {
protected:
    void SetUp() override {
        PvPrinterRunTest::SetUp();
        printer.SetOutputTarget(ToPrinter);
        printer.DocumentTitle = "Five pages";
        printer.AfterPrintHook = [this](TPvPrinter*) { ++afterPrint; };
    }

    void Run(int32_t first, int32_t last, int pages = 5) {
        printer.FirstPrintPage = first;
        printer.LastPrintPage = last;
        RunPages(printer, pages, [this](TCanvas& canvas, int page) {
            // Taken while the page is being drawn, because the scale changes from page to page
            // with the range.
            scales.push_back(printer.DeviceScaleX);
            canvas.TextOut(0, 0, "Page " + std::to_string(page));
        });
    }

    // The pages printed on each sheet of the one job.
    std::vector<std::vector<std::string>> Sheets() {
        std::vector<std::vector<std::string>> sheets;
        if (driver.Jobs.empty()) return sheets;
        for (const ScriptedSheet& sheet : driver.Jobs[0].Sheets) {
            std::vector<std::string> texts;
            // Cuts each text call from the word "Page" on, which drops the coordinates, so that a
            // sheet compares as plain "Page 2".
            for (const std::string& call : sheet.Calls)
                if (call.rfind("Text", 0) == 0) texts.push_back(call.substr(call.find("Page")));
            sheets.push_back(texts);
        }
        return sheets;
    }

    int afterPrint = 0;
    std::vector<long double> scales;
};

using SheetTexts = std::vector<std::vector<std::string>>;

}  // namespace

TEST_F(PvPrinterPrintedRunTest, TheRangeTwoToThreeFillsTwoSheets) {
    Run(2, 3);
    ASSERT_EQ(driver.Jobs.size(), 1u);
    EXPECT_EQ(driver.Jobs[0].Title, "Five pages");
    EXPECT_TRUE(driver.Jobs[0].Ended);
    EXPECT_EQ(Sheets(), (SheetTexts{{"Page 2"}, {"Page 3"}}));
    // Pages outside the range are still laid out and announced; the range only keeps them off the
    // sheets.
    EXPECT_EQ(PagesAnnounced(), (Values{1, 2, 3, 4, 5}));
    EXPECT_EQ(printer.ReadyPages, 5);
    EXPECT_EQ(afterPrint, 1);
    EXPECT_EQ(printer.RunStatus, StatusFinished);
    EXPECT_EQ(printer.PageStream, nullptr);
    // Printed pages are drawn at the printer's scale, the others at the screen's.
    const long double printerScale = 600.0L / 254.0L, screenScale = 96.0L / 254.0L;
    EXPECT_EQ(scales, (std::vector<long double>{screenScale, printerScale, printerScale, screenScale, screenScale}));
}

TEST_F(PvPrinterPrintedRunTest, RangesDecideWhichPagesReachSheets) {
    struct Case {
        int32_t first, last;
        SheetTexts sheets;
    };
    for (const Case& c : {Case{0, 0, {{"Page 1"}, {"Page 2"}, {"Page 3"}, {"Page 4"}, {"Page 5"}}},
                          Case{4, 2, {}}, Case{6, 0, {}}, Case{4, 0, {{"Page 4"}, {"Page 5"}}}}) {
        // Sheets() reads the first job only, so one left from the case before would be compared
        // instead of this case's.
        driver.Jobs.clear();
        TPvPrinter run;
        run.SetOutputTarget(ToPrinter);
        int hook = 0;
        run.AfterPrintHook = [&](TPvPrinter*) { ++hook; };
        run.FirstPrintPage = c.first;
        run.LastPrintPage = c.last;
        RunPages(run, 5);
        if (c.sheets.empty()) {
            EXPECT_TRUE(driver.Jobs.empty()) << c.first << "-" << c.last;
        } else {
            EXPECT_EQ(Sheets(), c.sheets) << c.first << "-" << c.last;
        }
        // The hook runs once at the end of the run, even when no page was in range and no job was
        // begun.
        EXPECT_EQ(hook, 1);
        EXPECT_EQ(run.RunStatus, StatusFinished);
    }
}

TEST_F(PvPrinterPrintedRunTest, AbortingBeforeTheRangeIsNoErrorAndAbortingInsideDropsTheJob) {
    printer.FirstPrintPage = 3;
    printer.BeginDocument();
    printer.NewPage();
    printer.AbortDocument();
    // A job begins only with the first page inside the range. Here the range starts at 3 and only
    // page 1 was opened, so the abort finds no job to drop.
    EXPECT_TRUE(driver.Jobs.empty());
    EXPECT_EQ(printer.RunStatus, StatusFinished);

    TPvPrinter run;
    run.SetOutputTarget(ToPrinter);
    run.BeginDocument();
    run.NewPage();
    run.NewPage();
    run.AbortDocument();
    // No range is set, so page 1 began the job, and the abort has to drop it at the driver as
    // well.
    ASSERT_EQ(driver.Jobs.size(), 1u);
    EXPECT_TRUE(driver.Jobs[0].Aborted);
    EXPECT_FALSE(run.DevicePrinter->Printing());
}

TEST_F(PvPrinterPrintedRunTest, ThePrintSettingsAreWrittenBeforeTheRun) {
    printer.SetPaperOrientation(poLandscape);
    printer.SetCopyCount(3);
    Run(0, 0, 1);
    ASSERT_EQ(driver.Jobs.size(), 1u);
    ASSERT_TRUE(driver.Jobs[0].DeviceMode);
    EXPECT_EQ(driver.Jobs[0].DeviceMode->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(driver.Jobs[0].DeviceMode->dmCopies, 3);
}
