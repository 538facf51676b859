// The program's report as its stored settings make it.
#include <gtest/gtest.h>

#include "platform/classlib/Application.h"
#include "shell/PvReport1.h"
#include "tests/support/ScriptedPrintDriver.h"

TEST(PvReport1Test, TheStoredSettingsReplaceTheDefaultPrintersPaperWithA4Portrait) {
    ScriptedPrintDriver& driver = InstallScriptedPrintDriver();
    DEVMODEA letter = MakeDeviceMode(DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE);
    letter.dmPaperSize = DMPAPER_LETTER;
    // The printer has to be there before the report is constructed, or there would be no Letter
    // setting for the stored ones to replace.
    driver.Add("Office").DeviceMode = letter;
    TPvReport1 report(Application);
    EXPECT_EQ(report.Owner(), Application);
    EXPECT_EQ(report.Page.PaperSize, A4);
    EXPECT_EQ(report.Page.Orientation, poPortrait);
    // Sizes are in tenths of a millimetre: A4 is 210 x 297 mm, so 2100 x 2970, and the margins of
    // 100 are 10 mm.
    EXPECT_EQ(report.Page.Width, 2100);
    EXPECT_EQ(report.Page.Length, 2970);
    for (long double margin :
         {report.Page.TopMargin, report.Page.BottomMargin, report.Page.LeftMargin, report.Page.RightMargin})
        EXPECT_EQ(margin, 100);
    EXPECT_FALSE(report.Options.contains(Compression));
    EXPECT_EQ(report.PrinterSettings->Copies, 1);
    EXPECT_EQ(report.PrinterSettings->OutputBin, Auto);
    EXPECT_EQ(report.PrinterSettings->FirstPage, 0);
    EXPECT_EQ(report.PrinterSettings->LastPage, 0);
    EXPECT_EQ(report.PrinterSettings->PrinterNumber, -1);
    EXPECT_EQ(report.ReportTitle, "");
    // The same paper in pixels at 96 to the inch: 210 / 25.4 * 96 = 793.7 and 297 / 25.4 * 96 =
    // 1122.5, rounded to 794 and 1123.
    EXPECT_EQ(report.Width(), 794);
    EXPECT_EQ(report.Height(), 1123);
}
