// The report component as the printer reaches it: its construction, the
// print request that runs it into a printer of its own, and the hand-over
// of its settings at each run.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "pages/PvPageList.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/Canvas.h"
#include "printing/PrinterSettings.h"
#include "printing/PvMessages.h"
#include "printing/PvPrinter.h"
#include "reportpack/PvReport.h"
#include "tests/support/CaughtExceptions.h"
#include "tests/support/ScriptedPrintDriver.h"

namespace {

// A report whose bands a test describes; it keeps what the printer held
// when its bands began.
class BandedReport : public TPvReport {
public:
    using TPvReport::TPvReport;

    // Values are copied because the printer of a print request no longer exists when the test
    // looks at them.
    struct PrinterState {
        int32_t PrinterIndex;
        TPvOutputTarget Target;
        TPvPaperSize Format;
        int32_t SheetWidth;
        int32_t SheetLength;
        TPrinterOrientation Orientation;
        int32_t Copies;
        TPvBin Bin;
        int32_t FirstPrintPage;
        int32_t LastPrintPage;
        std::string Title;
        bool Compressed;
    };
    std::vector<PrinterState> Runs;
    std::function<void(TPvPrinter&)> Bands;

protected:
    // The state is recorded before the bands run, so a run whose bands throw is counted too. With
    // no bands set, the run draws no page.
    void PrintBands(TPvPrinter& printer) override {
        Runs.push_back({printer.DevicePrinter->PrinterIndex(), printer.OutputTarget, printer.PaperFormat(),
                        printer.SheetWidth(), printer.SheetLength(), printer.PaperOrientation(),
                        printer.DeviceSettings->CopyCount, printer.DeviceSettings->PaperBin, printer.FirstPrintPage,
                        printer.LastPrintPage, printer.DocumentTitle, printer.PageStore->CompressPages});
        if (Bands) Bands(printer);
    }
};

// Names the device mode fields that the scripted printers offer, among them the custom sheet size,
// the copies and the paper bin that the reports hand over.
constexpr DWORD AllFields =
    DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_DEFAULTSOURCE;

class CustomPvReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Messages still queued by an earlier test are handled now, so that they cannot reach a
        // report of this one.
        Application->ProcessMessages();
        driver.Add("Office").DeviceMode = MakeDeviceMode(AllFields);
        DEVMODEA letter = MakeDeviceMode(AllFields);
        letter.dmPaperSize = DMPAPER_LETTER;
        driver.Add("Plotter").DeviceMode = letter;
    }

    // Print pressed in a preview before any file was loaded.
    static void RequestPrint(TCustomPvReport& report) {
        // Posting only queues the request. The run takes place inside ProcessMessages, so it is
        // over when this helper returns.
        PostMessageA(report.Handle(), PrintRequestMessage, 0, 0);
        Application->ProcessMessages();
    }

    // Opens pages but neither begins nor ends the document; that is left to the run that calls the
    // bands. Positions go through the printer's conversions, so its offset and scale apply.
    static void DrawPages(TPvPrinter& printer, int pages) {
        for (int page = 1; page <= pages; ++page) {
            printer.NewPage();
            printer.PageCanvas->TextOut(printer.ToDeviceX(200), printer.ToDeviceY(200), "Page " + std::to_string(page));
        }
    }

    // Initialised before SetUp and before the test body, so each report built there finds the
    // scripted printers.
    ScriptedPrintDriver& driver = InstallScriptedPrintDriver();
};

}  // namespace

TEST_F(CustomPvReportTest, ANewReportTakesTheDefaultPrintersPaperAndTheCreationValuesOfItsPrintSettings) {
    // Must be set before the report is built, since its constructor reads the paper from the
    // default printer.
    driver.Default = 1;  // Letter
    TPvReport onLetter(nullptr);
    EXPECT_EQ(onLetter.Page.PaperSize, Letter);
    EXPECT_EQ(onLetter.PrinterSettings->Copies, 1);
    EXPECT_EQ(onLetter.PrinterSettings->PrinterNumber, -1);
    EXPECT_EQ(onLetter.PrinterSettings->OutputBin, Auto);
    EXPECT_EQ(onLetter.ReportPrinter(), nullptr);

    // Replaces the fixture's driver with one that lists no printers, where a new report falls back
    // to A4.
    InstallScriptedPrintDriver();  // none installed
    TPvReport withoutPrinters(nullptr);
    EXPECT_EQ(withoutPrinters.Page.PaperSize, A4);
}

TEST_F(CustomPvReportTest, APrintRequestHandsTheSettingsToASecondPrinterInTheirOrder) {
    BandedReport report(nullptr);
    // Index 1 is the plotter, whose own paper is Letter. If the printer were chosen after the
    // paper was set, reading that device would overwrite the custom format.
    report.PrinterSettings->PrinterNumber = 1;
    report.Page.PaperSize = Custom;
    report.Page.Width = 1500.5L;   // to even: 1500
    report.Page.Length = 2500.6L;  // 2501
    report.Page.Orientation = poLandscape;
    report.PrinterSettings->Copies = 3;
    report.PrinterSettings->OutputBin = Lower;
    report.PrinterSettings->FirstPage = 2;
    report.PrinterSettings->LastPage = 3;
    report.ReportTitle = "Quarterly";
    // Turns on page compression, which the run must pass on to the page store.
    report.Options = {Compression};
    RequestPrint(report);
    ASSERT_EQ(report.Runs.size(), 1u);
    const BandedReport::PrinterState& run = report.Runs[0];
    // Choosing the printer came first: what followed was not read away.
    EXPECT_EQ(run.PrinterIndex, 1);
    EXPECT_EQ(run.Target, ToPrinter);
    EXPECT_EQ(run.Format, Custom);
    EXPECT_EQ(run.SheetWidth, 1500);
    EXPECT_EQ(run.SheetLength, 2501);
    EXPECT_EQ(run.Orientation, poLandscape);
    EXPECT_EQ(run.Copies, 3);
    EXPECT_EQ(run.Bin, Lower);
    EXPECT_EQ(run.FirstPrintPage, 2);
    EXPECT_EQ(run.LastPrintPage, 3);
    EXPECT_EQ(run.Title, "Quarterly");
    EXPECT_TRUE(run.Compressed);
    EXPECT_EQ(report.ReportPrinter(), nullptr);  // the second printer is gone again
}

TEST_F(CustomPvReportTest, ASheetSizeReachesThePrinterOnlyForACustomFormat) {
    BandedReport report(nullptr);
    report.Page.PaperSize = A4;
    // The size differs from A4 on purpose: had it been handed over, the run would show 1000 x 1000
    // instead of the 2100 x 2970 of the named format.
    report.Page.Width = 1000;
    report.Page.Length = 1000;
    RequestPrint(report);
    ASSERT_EQ(report.Runs.size(), 1u);
    EXPECT_EQ(report.Runs[0].Format, A4);
    EXPECT_EQ(report.Runs[0].SheetWidth, 2100);
    EXPECT_EQ(report.Runs[0].SheetLength, 2970);
}

TEST_F(CustomPvReportTest, TheEmptyReportsPrintRequestPrintsNothingAndRaisesAfterPrint) {
    TPvReport report(nullptr);
    std::vector<TObject*> afterPrint;
    // Records the sender at each call, so the comparison below proves both that the event came
    // once and that it named the report.
    report.AfterPrint = [&](TObject* Sender) { afterPrint.push_back(Sender); };
    RequestPrint(report);
    EXPECT_TRUE(driver.Jobs.empty());  // no empty job reaches the spooler
    EXPECT_EQ(afterPrint, std::vector<TObject*>{&report});
    // A run without pages must still reset the running state, or later print requests would be
    // turned away.
    EXPECT_FALSE(report.Running());
}

TEST_F(CustomPvReportTest, APrintRequestPrintsThePagesOfTheReportsRange) {
    BandedReport report(nullptr);
    report.PrinterSettings->FirstPage = 2;
    report.PrinterSettings->LastPage = 3;
    // The bands draw all four pages regardless of the range; the printer picks out pages 2 and 3,
    // hence two sheets in the job.
    report.Bands = [](TPvPrinter& printer) { DrawPages(printer, 4); };
    RequestPrint(report);
    ASSERT_EQ(driver.Jobs.size(), 1u);
    EXPECT_TRUE(driver.Jobs[0].Ended);
    // PrinterNumber was left at -1, which leads to the default printer.
    EXPECT_EQ(driver.Jobs[0].Printer, "Office");
    EXPECT_EQ(driver.Jobs[0].Sheets.size(), 2u);
}

TEST_F(CustomPvReportTest, APrintRequestWithoutAnInstalledPrinterOrDuringARunDoesNothing) {
    {
        BandedReport report(nullptr);
        // Pumping messages inside the bands delivers a second request in mid-run. It has to be
        // dropped: running it at once would nest without end, and putting it off would make Runs
        // grow to 2.
        report.Bands = [&report](TPvPrinter&) { RequestPrint(report); };  // arrives while the report runs
        RequestPrint(report);
        EXPECT_EQ(report.Runs.size(), 1u);
    }
    // The second half needs a driver without printers; here the request must not even reach the
    // bands.
    InstallScriptedPrintDriver();  // none installed
    BandedReport report(nullptr);
    RequestPrint(report);
    EXPECT_TRUE(report.Runs.empty());
}

TEST_F(CustomPvReportTest, AFailingRunEndsItsJobAndLeavesTheReportReadyForTheNext) {
    BandedReport report(nullptr);
    // Captured by reference, so one and the same handler fails in the first run and succeeds in
    // the second.
    bool fail = true;
    report.Bands = [&fail](TPvPrinter& printer) {
        DrawPages(printer, 1);
        if (fail) throw std::runtime_error("band failed");
    };
    // Has to exist before the request: the exception leaves the bands inside message handling,
    // where this recorder collects it instead of the test being torn down.
    CaughtExceptions caught;
    RequestPrint(report);
    EXPECT_EQ(caught.Messages, std::vector<std::string>{"band failed"});
    ASSERT_EQ(driver.Jobs.size(), 1u);
    EXPECT_TRUE(driver.Jobs[0].Ended);  // the page drawn so far went out
    fail = false;
    // Would be ignored if the failed run had left the report marked as running.
    RequestPrint(report);
    EXPECT_EQ(report.Runs.size(), 2u);
    EXPECT_EQ(driver.Jobs.size(), 2u);
}
