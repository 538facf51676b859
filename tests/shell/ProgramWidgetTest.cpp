// The program's report with the standard preview window, as the program
// runs them: what the user sees first, the ways of closing that end the
// wait alike, printing and saving before any load, the print dialog, and
// the order in which the program end takes the window and the report down.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/classlib/Application.h"
#include "preview/PvPrev.h"
#include "printing/PvPrntr.h"
#include "shell/PvReport1.h"
#include "tests/support/ReportRun.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedPrintDialog.h"
#include "tests/support/ScriptedPrintDriver.h"
#include "tests/support/ToolkitWidgets.h"

namespace {

// The program's report, watched: what the window showed while the report
// first ran into it, and what was left when the report went.
class WatchedReport : public TPvReport1 {
public:
    using TPvReport1::TPvReport1;
    // The hook is called in the destructor's body, while the base report is still whole, so it may
    // ask the report for its printer.
    ~WatchedReport() override {
        if (OnDestroy) OnDestroy(*this);
    }
    std::function<void()> DuringRun;
    std::function<void(WatchedReport&)> OnDestroy;

protected:
    // Only the preview's run: a print request runs the report again.
    void PrintBands(TPvPrinter&) override {
        // The hook is emptied before it is called, so it fires for one run only, and a run started
        // from inside it finds nothing to call.
        if (std::function<void()> run = std::exchange(DuringRun, nullptr)) run();
    }
};

// Looks through the application's components from the last made to the first, so the newest
// preview window is found; null when none is left, which is how the tests tell that the window is
// gone.
TPvStandardPreview* OpenWindow() {
    for (int32_t i = Application->ComponentCount() - 1; i >= 0; --i)
        if (auto* window = dynamic_cast<TPvStandardPreview*>(Application->Components(i))) return window;
    return nullptr;
}

// Runs each step from the toolkit's loop, one after the other: the user's
// actions inside the report's wait.
void ScheduleSteps(std::vector<std::function<void()>> steps, size_t first = 0) {
    if (first >= steps.size()) return;
    // The next step gets its timer only after this one has returned. A step that handles messages
    // itself, as Click does, therefore cannot set off its successor halfway through.
    QTimer::singleShot(0, [steps = std::move(steps), first]() mutable {
        steps[first]();
        ScheduleSteps(std::move(steps), first + 1);
    });
}

// The messages are handled before it returns, so what the click has posted is done by the time the
// step makes its checks.
void Click(TWinControl& button) {
    QTest::mouseClick(WidgetOf(button), Qt::LeftButton);
    Application->ProcessMessages();
}

void PressEsc(TPvStandardPreview& window) { QTest::keyClick(WidgetOf(window), Qt::Key_Escape); }

class ProgramWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The module is started once for the whole test process; later tests find the export
        // filters already there and go on with them.
        if (!ExportFilters) StartPvPrntrModule(&CreatePreviewInterface<TPvStandardPreviewInterface>);
        Application->ProcessMessages();
        // The default printer starts on Letter; the report's page is A4.
        DEVMODEA letter = MakeDeviceMode(DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES);
        letter.dmPaperSize = DMPAPER_LETTER;
        driver.Add("Office").DeviceMode = letter;
        // The application owns the report, and the teardown destroys it together with the window.
        // No test may delete it.
        report = new WatchedReport(Application);
        report->AfterPreview = [this](TObject*) { ++afterPreview; };
    }

    void TearDown() override {
        // The program end: the application's components, the last made first.
        Application->DestroyComponents();
        // The application object is shared by all tests here. A flag left set by the test that
        // terminates it would reach into the next test's wait.
        Application->Terminated = false;
    }

    // The wait with the user's steps; the window is there once the run began.
    void PreviewWith(std::vector<std::function<void()>> steps) {
        // The steps are handed to the loop while the report still runs into the window, so they
        // start only when the wait handles messages. The last one has to end the wait, by closing
        // the window or terminating; otherwise PreviewAndWait does not return.
        report->DuringRun = [this, steps] {
            window = OpenWindow();
            ScheduleSteps(steps);
        };
        report->PreviewAndWait();
    }

    // Installed while the fixture is constructed, before SetUp adds the printer and creates the
    // report that reads its settings.
    ScriptedPrintDriver& driver = InstallScriptedPrintDriver();
    std::shared_ptr<ScriptedDialogs> dialogs = ScriptedDialogs::Install();
    WatchedReport* report = nullptr;
    TPvStandardPreview* window = nullptr;
    int afterPreview = 0;
};

}  // namespace

TEST_F(ProgramWidgetTest, TheWindowComesUpMaximizedAndEnablesPrintingWithTheFirstMessageOfTheWait) {
    // Both flags start at the opposite of what is expected, so the test also fails if the hook or
    // the step never runs.
    bool enabledDuringRun = true;
    bool enabledInWait = false;
    std::string status;
    report->DuringRun = [&] {
        window = OpenWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Caption(), "Print Preview");
        EXPECT_EQ(window->WindowState(), wsMaximized);
        EXPECT_TRUE(WidgetOf(*window)->isVisible());
        EXPECT_TRUE(window->ZoomToWidth->Down());
        EXPECT_EQ(window->StatusBar->Panels(0)->Text(), "0%");
        EXPECT_EQ(window->StatusBar->Panels(1)->Text(), "Page 1 of 0");
        enabledDuringRun = window->Print->Enabled() || window->PrintSetup->Enabled();
        // The same two buttons are read a second time from within the wait: disabled during the
        // run, enabled by its first message. The step may hold the locals by reference because
        // PreviewAndWait returns before they go.
        ScheduleSteps({[&] {
            enabledInWait = window->Print->Enabled() && window->PrintSetup->Enabled();
            EXPECT_EQ(report->ReportPrinter()->PaperFormat(), A4);
            EXPECT_EQ(report->ReportPrinter()->PaperOrientation(), poPortrait);
            status = window->StatusBar->Panels(1)->Text();
            PressEsc(*window);
        }});
    };
    report->PreviewAndWait();
    EXPECT_FALSE(enabledDuringRun);
    EXPECT_TRUE(enabledInWait);
    EXPECT_EQ(status, "Page 1 of 0");
    EXPECT_EQ(report->ReportPrinter(), nullptr);
}

TEST_F(ProgramWidgetTest, EscTheCloseButtonAndTheCloseRequestEndTheWaitAlike) {
    const std::vector<std::pair<const char*, std::function<void(TPvStandardPreview&)>>> ways = {
        {"Esc", [](TPvStandardPreview& w) { PressEsc(w); }},
        {"Close button", [](TPvStandardPreview& w) { Click(*w.ExitButton); }},
        {"close request", [](TPvStandardPreview& w) { WidgetOf(w)->close(); }},
    };
    for (const auto& [way, close] : ways) {
        SCOPED_TRACE(way);
        // The three waits share one report and one counter, so it starts again at zero for each
        // way of closing.
        afterPreview = 0;
        // The closing action is copied into the step under its own name, since a structured
        // binding cannot be captured by a plain reference default in C++17.
        PreviewWith({[&, close = close] { close(*window); }});
        EXPECT_EQ(report->ReportPrinter(), nullptr);
        EXPECT_EQ(afterPreview, 1);
        // The window asked for its release, carried out with the messages.
        Application->ProcessMessages();
        EXPECT_EQ(OpenWindow(), nullptr);
    }
    EXPECT_TRUE(driver.Jobs.empty());
}

TEST_F(ProgramWidgetTest, PrintBeforeAnyLoadPrintsNothingAndLeavesThePreviewAsItWas) {
    // Remembers which printer object the preview shows. The second step compares the pointers, so
    // a print request that swapped the previewed printer for another would be noticed even if the
    // new one were just as empty.
    TPvPrinter* shown = nullptr;
    PreviewWith({[&] {
                     shown = report->ReportPrinter();
                     Click(*window->Print);
                 },
                 [&] {
                     EXPECT_EQ(report->ReportPrinter(), shown);
                     EXPECT_EQ(shown->PageTotal, 0);
                     EXPECT_EQ(window->StatusBar->Panels(1)->Text(), "Page 1 of 0");
                     EXPECT_TRUE(window->Print->Enabled());
                     PressEsc(*window);
                 }});
    EXPECT_TRUE(driver.Jobs.empty());
}

TEST_F(ProgramWidgetTest, SaveBeforeAnyLoadWritesAReportFileWithoutPages) {
    ScratchFolder folder;
    std::string file = folder.File("empty.pvx");
    dialogs->Answer(file);
    PreviewWith({[&] { Click(*window->SaveReport); }, [&] { PressEsc(*window); }});
    // With no page stored, the file is these 128 bytes and nothing more.
    EXPECT_EQ(std::filesystem::file_size(file), 128u);
}

TEST_F(ProgramWidgetTest, PrinterSetupChangesTheReportsSettingsAndALoadedFilePrintsWithThePrintersOwn) {
    std::shared_ptr<ScriptedPrintDialog> dialog = ScriptedPrintDialog::Install();
    dialog->Answer = [](PrintDialogChoices& choices) {
        choices.Copies = 3;
        choices.Orientation = poLandscape;
        return true;
    };
    ScratchFolder folder;
    std::string file = folder.File("two.pvx");
    // Two pages of the size the report itself has on A4 portrait, so a landscape sheet in the job
    // could only come from the changed settings.
    WriteReportFile(file, 2, 794, 1123);
    dialogs->Answer(file);
    // Printer setup has to come before the load, because the button is disabled once a file is
    // shown, as the third step checks.
    PreviewWith({[&] { Click(*window->PrintSetup); }, [&] { Click(*window->LoadReport); },
                 [&] {
                     EXPECT_FALSE(window->PrintSetup->Enabled());
                     Click(*window->Print);
                 },
                 [&] { PressEsc(*window); }});
    ASSERT_EQ(dialog->Shown.size(), 1u);
    EXPECT_EQ(report->PrinterSettings->Copies, 3);
    EXPECT_EQ(report->Page.Orientation, poLandscape);
    // The job count and the device mode are asserted, not merely expected, because the lines below
    // index and dereference them.
    ASSERT_EQ(driver.Jobs.size(), 1u);
    ASSERT_TRUE(driver.Jobs[0].DeviceMode);
    EXPECT_EQ(driver.Jobs[0].Sheets.size(), 2u);
    // The dialog set three copies and landscape on the report, yet the job carries one copy in
    // portrait: the loaded file does not take over the report's settings.
    EXPECT_EQ(driver.Jobs[0].DeviceMode->dmCopies, 1);
    EXPECT_EQ(driver.Jobs[0].DeviceMode->dmOrientation, DMORIENT_PORTRAIT);
}

TEST_F(ProgramWidgetTest, WithoutAPrinterPrintAndPrinterSetupSaySoAndDoNothingElse) {
    // Replaces the fixture's driver, and its printer with it, by one to which no printer is added.
    ScriptedPrintDriver& none = InstallScriptedPrintDriver();
    std::shared_ptr<ScriptedPrintDialog> dialog = ScriptedPrintDialog::Install();
    dialog->Answer = [](PrintDialogChoices&) { return true; };
    ScratchFolder folder;
    std::string file = folder.File("two.pvx");
    WriteReportFile(file, 2, 794, 1123);
    dialogs->Answer(file);
    PreviewWith({[&] { Click(*window->PrintSetup); }, [&] { Click(*window->Print); },
                 [&] { Click(*window->LoadReport); }, [&] { Click(*window->Print); }, [&] { PressEsc(*window); }});
    // Three messages for five steps: printer setup, Print before the load and Print after it each
    // give one, while loading and Esc give none.
    EXPECT_EQ(dialogs->Messages, std::vector<std::string>(3, "No printer is installed"));
    EXPECT_TRUE(dialog->Shown.empty());
    EXPECT_TRUE(none.Jobs.empty());
}

TEST_F(ProgramWidgetTest, AtTheProgramEndTheWindowGoesBeforeTheReportAndLetsGoOfItsLivePrinter) {
    struct AtReportEnd {
        bool WindowLeft = true;
        bool PrinterHeld = false;
        bool PrinterShown = true;
    } atEnd;
    // Called from DestroyComponents further down, while the local record still exists. Its fields
    // start at the opposite of the expected values, so a hook that never ran would fail the test.
    report->OnDestroy = [&atEnd](WatchedReport& going) {
        atEnd.WindowLeft = OpenWindow() != nullptr;
        atEnd.PrinterHeld = going.ReportPrinter() != nullptr;
        // Set only when a printer is still held. It turns false when that printer neither counts
        // as previewed nor has a window to notify.
        if (TPvPrinter* printer = going.ReportPrinter())
            atEnd.PrinterShown = printer->PreviewActive || printer->NotifyWindow;
    };
    // The application terminates while the window is open: the wait ends
    // and the report still holds the printer the window shows.
    PreviewWith({[] { Application->Terminate(); }});
    ASSERT_NE(OpenWindow(), nullptr);
    ASSERT_NE(report->ReportPrinter(), nullptr);
    // Done here and not left to the teardown, so that the results can be checked. The window was
    // made after the report, so it is destroyed first.
    Application->DestroyComponents();
    EXPECT_FALSE(atEnd.WindowLeft);
    EXPECT_TRUE(atEnd.PrinterHeld);
    EXPECT_FALSE(atEnd.PrinterShown);
}
