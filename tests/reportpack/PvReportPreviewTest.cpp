// The report's modal preview: the printer it opens and runs into, the wait
// that every user action runs inside, and what the printer's requests do
// to the report while the preview is open. A scripted stand-in takes the
// preview window's part, as the printer's preview hook allows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "pages/PvPageList.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/Canvas.h"
#include "printing/PrinterSettings.h"
#include "printing/PvMessages.h"
#include "printing/PvPrinter.h"
#include "printing/ReportExportFilter.h"
#include "reportpack/PvReport.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/ReportRun.h"
#include "tests/support/ScriptedPrintDialog.h"
#include "tests/support/ScriptedPrintDriver.h"

namespace {

constexpr UINT NextActionMessage = WM_USER + 20;

// Attaches itself to the printer as the preview control does, plays the
// user's actions one message at a time once the empty run's page notice
// came, and closes as the preview window does: it lets the printer go,
// then tells the report.
class ScriptedPreview : public MessageRecorder {
public:
    // The handler captures this, so the object has to stay at its address for as long as messages
    // can arrive.
    ScriptedPreview() {
        OnMessage = [this](TMessage& message) {
            // The first page notice starts the sequence. Later notices, for example those of a
            // file being loaded, must not play an action out of turn, which is what started_
            // prevents.
            bool start = message.Msg == PageAvailableMessage && !started_;
            if (!start && message.Msg != NextActionMessage) return;
            started_ = true;
            if (next_ >= Actions.size()) return;
            // The next action comes as a message of its own, as a click does.
            std::function<void()> action = Actions[next_++];
            // The position has already moved on and the action is a copy, so an action that pumps
            // messages or changes the list neither repeats itself nor loses its own closure.
            action();
            // Posted after the action has returned, so two actions cannot overlap even when one of
            // them handles messages while it runs.
            if (next_ < Actions.size()) PostMessageA(Handle(), NextActionMessage, 0, 0);
        };
    }

    // The cast relies on the report passing its printer as the sender of OnPreview. The notify
    // window is set at this point, before the report runs, so the first page notice finds its
    // receiver.
    void Attach(TObject* sender) {
        Printer = static_cast<TPvPrinter*>(sender);
        Printer->NotifyWindow = this;
        Printer->SetPreviewActive(true);
    }

    // The telling comes last because the report may destroy the printer in answer to it; nothing
    // may use the printer after that call. The member is cleared first so that no stale pointer
    // stays behind. Needs an attached printer, so it can be called once for each Attach.
    void Close() {
        TPvPrinter* printer = Printer;
        Printer = nullptr;
        printer->SetPreviewActive(false);
        printer->NotifyWindow = nullptr;
        printer->NotifyPreviewClosed();
    }

    TPvPrinter* Printer = nullptr;
    // Played in order, one for each message. When the list runs out, further messages are recorded
    // and nothing else happens.
    std::vector<std::function<void()>> Actions;

private:
    bool started_ = false;
    size_t next_ = 0;
};

constexpr DWORD AllFields =
    DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_DEFAULTSOURCE;

// A report whose bands a test gives.
class BandedReport : public TPvReport {
public:
    using TPvReport::TPvReport;
    std::function<void(TPvPrinter&)> Bands;

protected:
    // Without bands the report makes an empty run, which the tests on an unloaded preview rely on.
    void PrintBands(TPvPrinter& printer) override {
        if (Bands) Bands(printer);
    }
};

// Two printers, installed before the report reads the default one.
ScriptedPrintDriver& InstallTwoPrinters() {
    ScriptedPrintDriver& driver = InstallScriptedPrintDriver();
    driver.Add("Office").DeviceMode = MakeDeviceMode(AllFields);
    driver.Add("Plotter").DeviceMode = MakeDeviceMode(AllFields);
    return driver;
}

// The order of the members matters. The driver comes first because the report's constructor reads
// the default printer, and the preview stands before the report so that it is destroyed after it:
// a printer the report still holds has the preview as its notify window.
class PvReportPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->ProcessMessages();
        // The two events pass different senders: the printer for OnPreview, the report itself for
        // AfterPreview.
        report.OnPreview = [this](TObject* sender) { preview.Attach(sender); };
        report.AfterPreview = [this](TObject* sender) { afterPreview.push_back(sender); };
    }

    // The user's actions while the preview is open; the last closes it.
    void Preview(std::vector<std::function<void()>> actions) {
        // Closing is added to every list, because the wait in PreviewAndWait would otherwise go on
        // after the test's own actions.
        actions.push_back([this] { preview.Close(); });
        preview.Actions = std::move(actions);
        report.PreviewAndWait();
    }

    ScriptedPrintDriver& driver = InstallTwoPrinters();
    ScriptedPreview preview;
    BandedReport report{nullptr};
    std::vector<TObject*> afterPreview;
};

// Opened in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// vector, which the size check of the caller catches.
std::vector<unsigned char> FileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST_F(PvReportPreviewTest, ThePreviewsPrinterRunsTheEmptyReportAndGoesWhenThePreviewCloses) {
    TPvPrinter* seen = nullptr;
    Preview({[&] {
        // These checks run inside the wait, while the printer exists. Afterwards the pointer
        // serves just to show that the action was played.
        seen = report.ReportPrinter();
        ASSERT_EQ(seen, preview.Printer);
        EXPECT_EQ(seen->OutputTarget, ToPageStore);
        EXPECT_EQ(seen->ReportWindow, &report);
        EXPECT_TRUE(seen->PrintSetupHook && seen->ExportHook);
        EXPECT_EQ(seen->DocumentTitle, "");
        EXPECT_EQ(seen->RunStatus, StatusFinished);
        EXPECT_EQ(seen->PageTotal, 0);
        EXPECT_EQ(seen->PaperFormat(), A4);
        EXPECT_EQ(seen->PaperOrientation(), poPortrait);
    }});
    ASSERT_NE(seen, nullptr);
    // The empty run's notice was the first message of the wait.
    ASSERT_FALSE(preview.Messages.empty());
    EXPECT_EQ(preview.Messages[0].Msg, PageAvailableMessage);
    // The notice carries 1 although the run has no page and PageTotal is 0.
    EXPECT_EQ(preview.Messages[0].WParam, 1u);
    EXPECT_EQ(report.ReportPrinter(), nullptr);
    EXPECT_EQ(afterPreview, std::vector<TObject*>{&report});
}

TEST_F(PvReportPreviewTest, TheWaitEndsWhenTheApplicationTerminatesAndTheReportKeepsItsPrinter) {
    // The wait ends before the Close that Preview adds can be played, so the window stays open as
    // far as the printer knows.
    Preview({[] { Application->Terminate(); }});
    // The application object is shared by the tests; left set, the flag would end the wait of the
    // next preview at once.
    Application->Terminated = false;
    ASSERT_NE(report.ReportPrinter(), nullptr);
    EXPECT_TRUE(report.ReportPrinter()->PreviewActive);  // the preview still shows it
    // A close that comes after the wait has ended must still release the printer.
    preview.Close();
    EXPECT_EQ(report.ReportPrinter(), nullptr);
}

TEST_F(PvReportPreviewTest, PrintBeforeAnyLoadPrintsNothingAndLeavesThePreviewAsItWas) {
    TPvPrinter* before = nullptr;
    Preview({[&] {
                 before = report.ReportPrinter();
                 // With no file loaded this asks the report to print itself, which happens in a
                 // second printer. The checks sit in the next action, so that a queued request has
                 // been handled by then.
                 before->PrintStoredPages();
             },
             [&] {
                 EXPECT_EQ(report.ReportPrinter(), before);
                 EXPECT_EQ(before->RunStatus, StatusFinished);
                 EXPECT_EQ(before->PageTotal, 0);
                 EXPECT_EQ(before->PageStore->StoredPages, 0);
             }});
    EXPECT_TRUE(driver.Jobs.empty());
    // Only the empty run's notice reached the preview.
    EXPECT_EQ(preview.Values(PageAvailableMessage), std::vector<WPARAM>{1});
}

TEST_F(PvReportPreviewTest, SaveBeforeAnyLoadWritesAnEmptyUncodedReportFile) {
    ScratchFolder folder;
    std::string file = folder.File("empty.pvx");
    Preview({[&] { report.ReportPrinter()->SaveReportFile(file); }});
    std::vector<unsigned char> bytes = FileBytes(file);
    // With no pages the file is 128 bytes long, and the page count in bytes 8 to 11, lowest byte
    // first, is zero.
    ASSERT_EQ(bytes.size(), 128u);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[8] | bytes[9] << 8 | bytes[10] << 16 | bytes[11] << 24, 0);  // pages
    EXPECT_EQ(bytes[25], 0);                                                     // not coded
}

TEST_F(PvReportPreviewTest, PrinterSetupChoicesReachOnlyTheReportsOwnLaterRuns) {
    std::shared_ptr<ScriptedPrintDialog> dialog = ScriptedPrintDialog::Install();
    // Plays a user who changes the choices and confirms; returning true stands for accepting the
    // dialog.
    dialog->Answer = [](PrintDialogChoices& choices) {
        choices.PrinterIndex = 1;
        choices.Copies = 2;
        choices.Orientation = poLandscape;
        choices.PageRangeChosen = true;
        choices.FromPage = 2;
        choices.ToPage = 3;
        return true;
    };
    std::vector<int32_t> printedRun;  // printer, copies, orientation, range of the print request's run
    report.Bands = [&](TPvPrinter& printer) {
        // The preview's own run calls these bands too, with the page store as its target, and must
        // not be recorded.
        if (printer.OutputTarget != ToPrinter) return;
        printedRun = {printer.DevicePrinter->PrinterIndex(), printer.DeviceSettings->CopyCount,
                      printer.PaperOrientation(), printer.FirstPrintPage, printer.LastPrintPage};
    };
    ScratchFolder folder;
    std::string file = folder.File("three.pvx");
    WriteReportFile(file, 3, 794, 1123);
    // Three steps in this order: the setup changes the report, a print without a loaded file uses
    // the changed report, and a print with a loaded file uses the unchanged preview printer.
    Preview({[&] { report.ReportPrinter()->ShowPrinterSetup(nullptr); },
             [&] {
                 TPvPrinter& shown = *report.ReportPrinter();
                 EXPECT_EQ(shown.PaperOrientation(), poPortrait);
                 EXPECT_EQ(shown.DevicePrinter->PrinterIndex(), 0);
                 shown.PrintStoredPages();  // the report prints itself
             },
             [&] {
                 TPvPrinter& shown = *report.ReportPrinter();
                 shown.LoadReportFile(file);
                 shown.PrintStoredPages();  // the file prints with the preview printer's settings
             }});
    ASSERT_EQ(dialog->Shown.size(), 1u);
    const PrintDialogChoices& preset = dialog->Shown[0];
    // The dialog opens with the report's own settings, where -1 is the default printer.
    EXPECT_EQ(preset.PrinterIndex, -1);
    EXPECT_EQ(preset.Copies, 1);
    EXPECT_EQ(preset.Orientation, poPortrait);
    EXPECT_EQ(preset.MinPage, 1);
    EXPECT_EQ(preset.MaxPage, 0);  // the finished empty run
    EXPECT_EQ(report.PrinterSettings->PrinterNumber, 1);
    EXPECT_EQ(report.PrinterSettings->Copies, 2);
    EXPECT_EQ(report.Page.Orientation, poLandscape);
    EXPECT_EQ(report.PrinterSettings->FirstPage, 2);
    EXPECT_EQ(report.PrinterSettings->LastPage, 3);
    // The report's second printer took over all the choices: printer 1, two copies, landscape,
    // pages 2 to 3.
    EXPECT_EQ(printedRun, (std::vector<int32_t>{1, 2, poLandscape, 2, 3}));
    ASSERT_EQ(driver.Jobs.size(), 1u);  // the loaded file's; the empty report printed nothing
    const ScriptedJob& job = driver.Jobs[0];
    EXPECT_EQ(job.Printer, "Office");
    EXPECT_EQ(job.Sheets.size(), 3u);
    ASSERT_TRUE(job.DeviceMode);
    // One portrait copy on the office printer: the choices went to the report and left the printer
    // that shows the preview alone.
    EXPECT_EQ(job.DeviceMode->dmCopies, 1);
    EXPECT_EQ(job.DeviceMode->dmOrientation, DMORIENT_PORTRAIT);
}

TEST_F(PvReportPreviewTest, ACancelledPrinterSetupChangesNothingAndARangeIsKeptOnlyWhenChosen) {
    std::shared_ptr<ScriptedPrintDialog> dialog = ScriptedPrintDialog::Install();
    report.PrinterSettings->FirstPage = 4;
    report.PrinterSettings->LastPage = 5;
    // No answer has been set yet, so the first dialog counts as cancelled and the range of 4 to 5
    // must survive it.
    Preview({[&] { report.ReportPrinter()->ShowPrinterSetup(nullptr); },
             [&] {
                 EXPECT_EQ(report.PrinterSettings->FirstPage, 4);
                 // The comma expression sets the copies and then returns true, so the dialog is
                 // accepted while PageRangeChosen stays unset.
                 dialog->Answer = [](PrintDialogChoices& choices) { return choices.Copies = 4, true; };
                 report.ReportPrinter()->ShowPrinterSetup(nullptr);
             }});
    EXPECT_EQ(dialog->Shown.size(), 2u);
    EXPECT_EQ(report.PrinterSettings->Copies, 4);
    // Accepting without a chosen range clears the old one to 0 and 0, so a range from an earlier
    // setup does not limit later prints.
    EXPECT_EQ(report.PrinterSettings->FirstPage, 0);
    EXPECT_EQ(report.PrinterSettings->LastPage, 0);
}

TEST_F(PvReportPreviewTest, APreviewClosedDuringTheRunCancelsItAndReleasesThePrinterWithoutWaiting) {
    std::vector<int32_t> storedPages;
    report.Bands = [&](TPvPrinter& printer) {
        // Page 1 is stored when page 2 opens. Its notice is handled in the pump that follows, the
        // window closes, and the loop ends with one page stored out of a possible five.
        for (int page = 1; page <= 5 && !printer.CancelRequested; ++page) {
            printer.NewPage();
            Application->ProcessMessages();  // the window closes meanwhile
        }
        // The bands still use the printer after the window has closed, so its release has to wait
        // until they return.
        storedPages.push_back(printer.PageStore->StoredPages);
    };
    preview.Actions = {[this] { preview.Close(); }};
    // The close came during the run, before the wait began, so the report has to notice it and
    // return without waiting for another.
    report.PreviewAndWait();
    EXPECT_EQ(report.ReportPrinter(), nullptr);
    EXPECT_EQ(storedPages, std::vector<int32_t>{1});
    EXPECT_EQ(afterPreview.size(), 1u);
}

TEST_F(PvReportPreviewTest, APreviewClosedWhileStoredPagesPrintReleasesThePrinterOnceTheJobIsComplete) {
    ScratchFolder folder;
    const std::string file = folder.File("five.pvx");
    WriteReportFile(file, 5, 794, 1123);
    // The window closes between pages 1 and 2 of the print.
    MessageRecorder closer;
    int handled = 0;
    // The first message just posts a second one. That delays the close by one round of message
    // handling and so moves it from the start of the print to the gap after page 1.
    closer.OnMessage = [&](TMessage&) {
        if (++handled == 1)
            PostMessageA(closer.Handle(), WM_USER, 0, 0);
        else
            preview.Close();
    };
    bool heldAfterClose = false;
    // A marker that is not null and is not dereferenced. Finding null later proves that the
    // assignment after the print was reached.
    TPvPrinter* afterPrint = reinterpret_cast<TPvPrinter*>(1);
    preview.Actions = {[&] {
        TPvPrinter* printer = report.ReportPrinter();
        printer->LoadReportFile(file);
        // Notes whether the report still holds the printer when the preview has closed, while the
        // remaining pages are still to be printed.
        printer->AfterPreviewHook = [&](TPvPrinter*) { heldAfterClose = report.ReportPrinter() != nullptr; };
        // Queued before the print starts, so that the print's own message handling finds it.
        PostMessageA(closer.Handle(), WM_USER, 0, 0);
        printer->PrintStoredPages();
        // Read as soon as the print call returns: the release belongs to the end of the job and
        // does not wait for a later message. The local printer pointer may not be used from here
        // on.
        afterPrint = report.ReportPrinter();
    }};
    report.PreviewAndWait();
    EXPECT_EQ(handled, 2);
    EXPECT_TRUE(heldAfterClose);
    EXPECT_EQ(afterPrint, nullptr) << "the printer stayed after its job";
    EXPECT_EQ(report.ReportPrinter(), nullptr);
    ASSERT_EQ(driver.Jobs.size(), 1u);
    EXPECT_TRUE(driver.Jobs[0].Ended);
    ASSERT_EQ(driver.Jobs[0].Sheets.size(), 5u);
    // Counting sheets is not enough, since a job that lost its pages at the close could still put
    // out blank ones. Each sheet must therefore hold a call that starts with StretchDraw.
    for (const ScriptedSheet& sheet : driver.Jobs[0].Sheets) {
        bool drawn = false;
        for (const std::string& call : sheet.Calls) drawn = drawn || call.rfind("StretchDraw", 0) == 0;
        EXPECT_TRUE(drawn) << "an empty sheet";
    }
}

TEST_F(PvReportPreviewTest, AnExportRunsTheReportIntoAPrinterOfItsOwnBoundToTheFilterForTheRun) {
    TReportExportFilter filter;
    std::vector<bool> boundDuringRun;
    TPvPrinter* shown = nullptr;
    report.Bands = [&](TPvPrinter& printer) {
        // While the preview's own run is on, shown is still null. Later the comparison lets just
        // the exporting printer through.
        if (!shown || &printer == shown) return;  // the preview's own run
        boundDuringRun = {filter.FilterStarted, filter.ExportPrinter == &printer, filter.ExportReport == &report,
                          printer.OutputTarget == ToPageStore};
    };
    Preview({[&] {
        shown = report.ReportPrinter();
        shown->ExportWithFilter(&filter);
        // The exporting printer does not take the place of the preview's printer in the report.
        EXPECT_EQ(report.ReportPrinter(), shown);
    }});
    EXPECT_EQ(boundDuringRun, (std::vector<bool>{true, true, true, true}));
    // The binding ends with the run, so the filter keeps no pointer to a printer that has gone.
    EXPECT_FALSE(filter.FilterStarted);
    EXPECT_EQ(filter.ExportPrinter, nullptr);
}

TEST_F(PvReportPreviewTest, AnEarlierPreviewsPrinterStaysUntilItsOwnWindowCloses) {
    // Terminating ends the wait while the window stays attached, which leaves the first printer
    // alive for the second preview to meet.
    preview.Actions = {[] { Application->Terminate(); }};
    report.PreviewAndWait();
    Application->Terminated = false;
    TPvPrinter* first = report.ReportPrinter();
    ASSERT_NE(first, nullptr);
    ScriptedPreview second;
    report.OnPreview = [&second](TObject* sender) { second.Attach(sender); };
    second.Actions = {[] { Application->Terminate(); }};
    report.PreviewAndWait();
    Application->Terminated = false;
    TPvPrinter* current = report.ReportPrinter();
    ASSERT_NE(current, first);
    EXPECT_EQ(first->RunStatus, StatusFinished);  // still there for its window
    // Closing the older window releases its own printer and must leave the current one in place;
    // the report has to tell them apart by the printer that the message names.
    preview.Close();
    EXPECT_EQ(report.ReportPrinter(), current);
    second.Close();
    EXPECT_EQ(report.ReportPrinter(), nullptr);
}
