// The progress window of a report that prints itself: it is the printing
// printer's notify window while the run lasts, shows the progress in steps
// of 5, and is gone once the run has ended.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/classlib/Application.h"
#include "platform/classlib/ProgressBar.h"
#include "platform/classlib/SpeedButton.h"
#include "printing/PvMessages.h"
#include "printing/PvPrinter.h"
#include "reportpack/PvProgressForm.h"
#include "reportpack/PvReport.h"
#include "tests/support/ScriptedPrintDriver.h"
#include "tests/support/ToolkitWidgets.h"

namespace {

// Calls its bands without asking whether they are set. An empty std::function throws when called,
// so each test assigns Bands before it posts the request.
class ProgressReport : public TPvReport {
public:
    using TPvReport::TPvReport;
    std::function<void(TPvPrinter&)> Bands;

protected:
    void PrintBands(TPvPrinter& printer) override { Bands(printer); }
};

// Counts by title and visibility, so a window that is hidden but not yet destroyed is not taken as
// being on screen.
int ProgressWindowsOnScreen() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += widget->isVisible() && widget->windowTitle() == "Printing progress";
    return count;
}

}  // namespace

TEST(PvProgressFormWidgetTest, TheProgressWindowShowsTheRunsProgressInStepsOfFiveAndGoesAfterIt) {
    ScriptedPrintDriver& driver = InstallScriptedPrintDriver();
    driver.Add("Office");
    ProgressReport report(nullptr);
    std::vector<int32_t> shown;
    int windowsDuringRun = 0;
    report.Bands = [&](TPvPrinter& printer) {
        auto* progress = dynamic_cast<TPvProgressForm*>(printer.NotifyWindow);
        // Inside a lambda a failed ASSERT leaves just the lambda; the test goes on and then fails
        // at the counts below.
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->Caption(), "Printing progress");
        windowsDuringRun = ProgressWindowsOnScreen();
        // The bar moves on multiples of 5 and otherwise keeps its place: 3 and 7 leave it at 0, 10
        // moves it, 12 leaves it at 10, and 100 fills it. So 7 is not rounded down to 5.
        for (int32_t percent : {3, 7, 10, 12, 100}) {
            printer.SetProgressPercent(percent);
            // Lets the window handle whatever the new percentage has queued before the position is
            // read.
            Application->ProcessMessages();
            shown.push_back(progress->ProgressBar->Position());
        }
    };
    PostMessageA(report.Handle(), PrintRequestMessage, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(windowsDuringRun, 1);
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 0, 10, 10, 100}));
    EXPECT_EQ(ProgressWindowsOnScreen(), 0);
}

TEST(PvProgressFormWidgetTest, CancelStopsTheRunAndThePagesPrintedSoFarGoOut) {
    ScriptedPrintDriver& driver = InstallScriptedPrintDriver();
    driver.Add("Office");
    ProgressReport report(nullptr);
    int pages = 0;
    report.Bands = [&](TPvPrinter& printer) {
        auto* progress = dynamic_cast<TPvProgressForm*>(printer.NotifyWindow);
        ASSERT_NE(progress, nullptr);
        // The limit of 10 ends the loop even if the click has no effect; the test then fails on
        // the count instead of hanging.
        for (; pages < 10 && !printer.CancelRequested; ++pages) {
            printer.NewPage();
            // The click comes when pages is 1, with the second page just opened. The loop step
            // raises the count to 2, and the cancel flag stops the next round.
            if (pages == 1) QTest::mouseClick(WidgetOf(*progress->CancelButton), Qt::LeftButton);
            Application->ProcessMessages();
        }
    };
    PostMessageA(report.Handle(), PrintRequestMessage, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(pages, 2);
    ASSERT_EQ(driver.Jobs.size(), 1u);
    EXPECT_TRUE(driver.Jobs[0].Ended);
    // Cancelling keeps the page that was open at the click, so both sheets are in the job.
    EXPECT_EQ(driver.Jobs[0].Sheets.size(), 2u);
}
