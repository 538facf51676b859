/*
 * Checks how a TPvPrinter measures paper, converts lengths to device units, guards its page calls
 * and lets go of what it holds. The fixtures install a scripted driver in place of the system's
 * printers, and a printer built in the test body reads its defaults from whatever the driver lists
 * at that moment. Settings on the driver therefore come before the TPvPrinter. Runs go through
 * BeginDocument, NewPage and EndDocument, or through RunPages, and the tests then look at the
 * status, the counters and the stored pages.
 */
#include "printing/PvPrinter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pages/PvPageList.h"
#include "pages/PvStream.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/Printer.h"
#include "printing/PrinterSettings.h"
#include "printing/PvError.h"
#include "printing/PvMessages.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/ReportRun.h"
#include "tests/support/ScriptedPrintDriver.h"

namespace {

// Nothing is added to the driver here, so a printer built in such a test finds no installed device
// and has to stand on its built-in values.
class NoPrinterTest : public ::testing::Test {
protected:
    ScriptedPrintDriver& driver = InstallScriptedPrintDriver();
};

// One installed printer at 600 ppi offering orientation, paper size and
// copies, with A4 as its paper and a printing offset of (150, 100) pixels.
class PvPrinterTest : public ::testing::Test {
protected:
    // Runs before the test body, so the printer that a test constructs already finds the office
    // printer with its offsets.
    void SetUp() override {
        ScriptedPrinter& office = driver.Add("Office");
        office.DeviceMode = MakeDeviceMode(DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES);
        office.Page.OffsetX = 150;
        office.Page.OffsetY = 100;
        office.Papers = std::vector<WORD>{1, 9, 256};
    }
    ScriptedPrintDriver& driver = InstallScriptedPrintDriver();
};

}  // namespace

TEST_F(NoPrinterTest, APrinterMadeWithoutPrintersStandsOnA4Portrait) {
    TPvPrinter printer;
    EXPECT_FALSE(printer.HasPrinters);
    EXPECT_EQ(printer.PaperFormat(), A4);
    EXPECT_EQ(printer.PaperOrientation(), poPortrait);
    EXPECT_EQ(printer.PositionOffsetLeft, 0);
    EXPECT_EQ(printer.PositionOffsetTop, 0);
    EXPECT_EQ(printer.OrientedWidth(), 2100);
    EXPECT_EQ(printer.OrientedLength(), 2970);
    // With no device to address, choosing a printer and changing the paper are silently ignored:
    // no exception comes, and the A4 portrait values below are the same as before the calls.
    printer.SelectPrinter(0);
    printer.SetPaperFormat(Letter);
    printer.SetPaperOrientation(poLandscape);
    EXPECT_EQ(printer.PaperFormat(), A4);
    EXPECT_EQ(printer.OrientedWidth(), 2100);
    EXPECT_EQ(printer.RunStatus, StatusIdle);
}

TEST_F(PvPrinterTest, CreationReadsTheDefaultPrintersMargins) {
    TPvPrinter printer;
    EXPECT_TRUE(printer.HasPrinters);
    EXPECT_EQ(printer.PositionOffsetLeft, 64);  // 150 / 600 * 254 = 63.5, to even
    // 100 / 600 * 254 = 42.33, which rounds down to 42.
    EXPECT_EQ(printer.PositionOffsetTop, 42);
    EXPECT_EQ(printer.OutputTarget, ToPageStore);
    // At scale 1 a device unit is a tenth of a millimetre, the unit of the paper sizes: A4 is 2100
    // x 2970.
    EXPECT_EQ(printer.DeviceScaleX, 1.0L);
    // The page store exists from construction on, while the stream stays null as long as no run
    // has begun.
    EXPECT_NE(printer.PageStore, nullptr);
    EXPECT_EQ(printer.PageStream, nullptr);
}

TEST_F(PvPrinterTest, ConversionsRoundHalfToEven) {
    TPvPrinter printer;
    // The margins read at creation are replaced by round values, so that the expected numbers
    // below show the rounding and not the device's offset.
    printer.PositionOffsetLeft = 0;
    printer.PositionOffsetTop = 10;
    struct Case {
        long double length;
        int32_t width;
    };
    // Halves go to the even neighbour: 2.5 gives 2 but 3.5 gives 4. Rounding halves upward would
    // turn 2.5 into 3 and 0.5 into 1.
    for (Case c : {Case{2.5L, 2}, Case{3.5L, 4}, Case{-2.5L, -2}, Case{2100.0L, 2100}, Case{0.5L, 0}})
        EXPECT_EQ(printer.ToDeviceWidth(c.length), c.width) << static_cast<double>(c.length);
    // Lengths beyond the 32-bit range stop at its limits instead of wrapping round to a value of
    // the wrong sign.
    EXPECT_EQ(printer.ToDeviceWidth(1e12L), INT32_MAX);
    EXPECT_EQ(printer.ToDeviceWidth(-1e12L), INT32_MIN);
    // Positions, unlike widths, lose the offset: 12.5 - 10 = 2.5 gives 2, and 13.5 - 10 = 3.5
    // gives 4.
    EXPECT_EQ(printer.ToDeviceY(12.5L), 2);
    EXPECT_EQ(printer.ToDeviceY(13.5L), 4);
    printer.PositionOffsetLeft = 64;
    EXPECT_EQ(printer.ToDeviceX(100.0L), 36);

    // The scale for a 96 ppi device, with 254 tenths of a millimetre to the inch: 2100 * 96 / 254
    // = 793.7 gives 794, and 2970 * 96 / 254 = 1122.5 gives 1123.
    printer.DeviceScaleX = 96.0L / 254.0L;
    printer.DeviceScaleY = 96.0L / 254.0L;
    EXPECT_EQ(printer.ToDeviceWidth(2100), 794);
    EXPECT_EQ(printer.ToDeviceHeight(2970), 1123);
}

TEST_F(PvPrinterTest, OrientedSizesFollowFormatAndOrientation) {
    TPvPrinter printer;
    struct Case {
        TPvPaperSize format;
        TPrinterOrientation orientation;
        int32_t width, length;
    };
    // The scripted printer measures 4960 x 7016 pixels at 600 ppi: 2100 x 2970.
    for (Case c : {Case{A4, poPortrait, 2100, 2970}, Case{A4, poLandscape, 2970, 2100},
                   Case{Letter, poPortrait, 2159, 2794}, Case{Letter, poLandscape, 2794, 2159},
                   Case{Default, poPortrait, 2100, 2970}, Case{Default, poLandscape, 2970, 2100}}) {
        // One printer goes through all the cases, so a format or orientation must fully replace
        // the previous one. Landscape exchanges the two sides, for the measured sheet of Default
        // as well as for A4 and Letter.
        printer.SetPaperFormat(c.format);
        printer.SetPaperOrientation(c.orientation);
        EXPECT_EQ(printer.OrientedWidth(), c.width) << c.format << " " << c.orientation;
        EXPECT_EQ(printer.OrientedLength(), c.length) << c.format << " " << c.orientation;
    }
    // A custom sheet is taken as it was given: turning the orientation leaves 1000 x 2000 alone,
    // where a named format would exchange its sides.
    printer.SetPaperFormat(Custom);
    printer.SetSheetWidth(1000);
    printer.SetSheetLength(2000);
    for (TPrinterOrientation orientation : {poPortrait, poLandscape}) {
        printer.SetPaperOrientation(orientation);
        EXPECT_EQ(printer.OrientedWidth(), 1000);
        EXPECT_EQ(printer.OrientedLength(), 2000);
    }
}

TEST_F(PvPrinterTest, DefaultWithoutAMeasuredSheetIsZeroBothWays) {
    // Without its escapes the device reports no sheet measurements. They are cleared before the
    // printer is built, because construction already reads the device.
    driver.Printers[0].Escapes.clear();
    TPvPrinter printer;
    printer.SetPaperFormat(Default);
    for (TPrinterOrientation orientation : {poPortrait, poLandscape}) {
        printer.SetPaperOrientation(orientation);
        EXPECT_EQ(printer.OrientedWidth(), 0);
        EXPECT_EQ(printer.OrientedLength(), 0);
        // A zero size must also pass through the conversion as zero, with no offset taken from it.
        EXPECT_EQ(printer.ToDeviceWidth(printer.OrientedWidth()), 0);
    }
}

TEST_F(PvPrinterTest, FetchPageRefusesOutsideItsStatesAndRange) {
    TPvPrinter printer;
    EXPECT_EQ(printer.FetchPage(1), nullptr);  // idle
    printer.BeginDocument();
    printer.NewPage();
    EXPECT_EQ(printer.FetchPage(1), nullptr);  // the open page is not stored yet
    // Opening page 2 is what stores page 1, so page 1 can be fetched while the run is still going
    // on.
    printer.NewPage();
    EXPECT_NE(printer.FetchPage(1), nullptr);
    printer.NewPage();
    // Ending the document stores the page still open; without this step page 3 could not be
    // fetched below.
    printer.EndDocument();
    EXPECT_EQ(printer.PageTotal, 3);
    for (int32_t n : {0, -1, 4}) EXPECT_EQ(printer.FetchPage(n), nullptr) << n;
    for (int32_t n : {1, 2, 3}) EXPECT_NE(printer.FetchPage(n), nullptr) << n;

    // Discarding takes the pages away but leaves PageTotal at 3, so a total above zero does not
    // prove that a page can be fetched.
    printer.DiscardPages();
    EXPECT_EQ(printer.RunStatus, StatusIdle);
    EXPECT_EQ(printer.PageTotal, 3);
    EXPECT_EQ(printer.FetchPage(1), nullptr);
}

TEST_F(PvPrinterTest, CurrentPageNumberTakesOnlyPagesOfTheRun) {
    TPvPrinter printer;
    RunPages(printer, 3);
    printer.SetCurrentPageNumber(2);
    EXPECT_EQ(printer.CurrentPageNumber, 2);
    // Numbers outside 1 to 3 are ignored and not moved to the nearest page: 4 leaves the current
    // page at 2 and does not make it 3.
    for (int32_t n : {0, 4, -1}) {
        printer.SetCurrentPageNumber(n);
        EXPECT_EQ(printer.CurrentPageNumber, 2);
    }
}

TEST_F(PvPrinterTest, DiscardPagesCancelsARunAndKeepsTheCounters) {
    TPvPrinter printer;
    // On an idle printer with nothing stored this must pass without effect.
    printer.DiscardPages();
    EXPECT_EQ(printer.RunStatus, StatusIdle);
    EXPECT_EQ(printer.PageStore->StoredPages, 0);

    printer.BeginDocument();
    printer.NewPage();
    printer.NewPage();
    // At this point page 1 is stored and page 2 is open. Both go, yet PageTotal stays at 2.
    printer.DiscardPages();
    EXPECT_TRUE(printer.CancelRequested);
    EXPECT_EQ(printer.RunStatus, StatusIdle);
    EXPECT_EQ(printer.PageStream, nullptr);
    // Printer and store each have a pointer to the stream, so both must be cleared when the stream
    // goes.
    EXPECT_EQ(printer.PageStore->PageStream, nullptr);
    EXPECT_EQ(printer.PageStore->StoredPages, 0);
    EXPECT_EQ(printer.PageTotal, 2);
    // The run that meets an idle printer can neither go on nor finish.
    EXPECT_THROW(printer.NewPage(), EPvError);
    // Unlike NewPage, EndDocument accepts the idle printer, so a cancelled run can still reach its
    // normal end.
    printer.EndDocument();
    EXPECT_EQ(printer.RunStatus, StatusIdle);
}

TEST_F(PvPrinterTest, NotifyPreviewClosedSendsOneMessageWithThePrinter) {
    MessageRecorder report;
    auto printer = std::make_unique<TPvPrinter>();
    printer->NotifyPreviewClosed();  // no report window: nothing
    printer->ReportWindow = &report;
    TPvPrinter* sent = printer.get();
    // The receiver destroys the printer while its message is being handled, so NotifyPreviewClosed
    // may not touch the object once the message is sent. The raw pointer kept above serves
    // afterwards as an address to compare and is not dereferenced.
    report.OnMessage = [&](TMessage&) { printer.reset(); };
    sent->NotifyPreviewClosed();
    ASSERT_EQ(report.Messages.size(), 1u);
    EXPECT_EQ(report.Messages[0], (MessageRecorder::Received{PreviewClosedMessage, 0, reinterpret_cast<LPARAM>(sent)}));
    EXPECT_EQ(printer, nullptr);  // released while the message was handled
}

TEST_F(PvPrinterTest, SelectPrinterReadsTheChosenPrinterAfresh) {
    // Differs from the office printer in paper and resolution, so a value left over from the
    // earlier choice would show.
    ScriptedPrinter& plotter = driver.Add("Plotter");
    plotter.DeviceMode = MakeDeviceMode(DM_ORIENTATION | DM_PAPERSIZE);
    plotter.DeviceMode->dmPaperSize = 1;
    plotter.Page.ResolutionX = plotter.Page.ResolutionY = 300;
    TPvPrinter printer;
    printer.SelectPrinter(1);
    EXPECT_EQ(printer.PaperFormat(), Letter);
    EXPECT_EQ(printer.DeviceSettings->ResolutionX, 300);
    // An index of -1 means the default printer, here the office one.
    printer.SelectPrinter(-1);
    EXPECT_EQ(printer.PaperFormat(), A4);
    EXPECT_EQ(printer.DeviceSettings->ResolutionX, 600);
    try {
        printer.SelectPrinter(5);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Printer index out of range");
    }
    // The failed choice happens before anything is replaced from the caller's view: the office
    // printer's settings still stand.
    EXPECT_EQ(printer.DeviceSettings->ResolutionX, 600);
}

TEST_F(PvPrinterTest, ReleasingAPrinterDeletesTheTemporaryFileOfItsRun) {
    std::string spillFile;
    {
        // The inner scope ends the printer's life while the file name, copied out beforehand,
        // remains for the last check.
        TPvPrinter printer;
        // 60 pages of text pass the 100000 bytes that stay in memory.
        RunPages(printer, 60, [](TCanvas& canvas, int page) {
            for (int line = 0; line < 40; ++line)
                canvas.TextOut(10, 10 + 20 * line, "Line " + std::to_string(line) + " of page " + std::to_string(page));
        });
        ASSERT_NE(printer.PageStream, nullptr);
        ASSERT_FALSE(printer.PageStream->HeldInMemory());
        spillFile = printer.PageStream->SpillFileName();
        EXPECT_TRUE(std::filesystem::exists(spillFile));
        // Pages must stay readable once the stream has moved to disk, the last one included.
        EXPECT_NE(printer.FetchPage(60), nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(spillFile));
}
