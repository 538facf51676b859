/*
 * Drives the printer object against a scripted driver that records jobs, sheets and drawing calls
 * and can be told to fail at a named step. The fixture installs two printers with the second as
 * default, and the tests then follow choosing a printer, handing its device mode back and forth,
 * and running a job from BeginDoc to EndDoc or Abort. The device context functions, the spooler's
 * paper list and the global memory handles that carry device modes are checked beside it. Tests
 * without the fixture install their own driver or need none.
 */
#include "platform/classlib/Printer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/classlib/Canvas.h"
#include "platform/classlib/PrintDriver.h"
#include "platform/winapi/GlobalMemory.h"
#include "platform/winapi/Spooler.h"
#include "tests/support/ScriptedPrintDriver.h"

namespace {

class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver.Add("Office").DeviceMode = MakeDeviceMode(DM_COPIES);
        driver.Add("Plotter").DeviceMode = MakeDeviceMode(DM_COPIES | DM_PAPERSIZE);
        // A width unlike Office's 4760, so PageWidth shows which of the two printers is in use.
        driver.Printers[1].Page.PageWidth = 9000;
        driver.Default = 1;
    }

    struct Names {
        char Device[128], Driver[128], Port[128];
        HGLOBAL Mode = 0;
    };
    // The handle in Mode stays the printer object's own, and a later change of printer or mode
    // frees it, so callers must not free it themselves.
    Names Get(TPrinter& printer) {
        Names names;
        printer.GetPrinter(names.Device, names.Driver, names.Port, names.Mode);
        return names;
    }

    // Installed as the fixture is constructed, so it is in place before SetUp adds printers and
    // before a test creates its TPrinter. A new fixture for each test also means a new script.
    ScriptedPrintDriver& driver = InstallScriptedPrintDriver();
};

// Returns the message of an EPrinter, or an empty string when nothing was thrown. Other exceptions
// pass through and fail the test.
template <typename Action>
std::string ErrorOf(Action action) {
    try {
        action();
    } catch (const EPrinter& error) {
        return error.Message;
    }
    return "";
}

TEST_F(PrinterTest, ChoosesPrintersByIndexWithMinusOneForTheDefault) {
    TPrinter printer;
    EXPECT_EQ(printer.Printers(), (std::vector<std::string>{"Office", "Plotter"}));
    EXPECT_EQ(printer.PrinterIndex(), 1);
    EXPECT_STREQ(Get(printer).Device, "Plotter");
    EXPECT_EQ(printer.PageWidth(), 9000);
    printer.SetPrinterIndex(0);
    EXPECT_EQ(printer.PrinterIndex(), 0);
    EXPECT_STREQ(Get(printer).Device, "Office");
    EXPECT_EQ(printer.PageWidth(), 4760);
    printer.SetPrinterIndex(-1);
    EXPECT_EQ(printer.PrinterIndex(), 1);

    // With two printers the valid indexes are -1, 0 and 1. -2 is refused and not taken for the
    // default, and a refusal keeps the current choice.
    for (int32_t outside : {2, -2, 100}) {
        EXPECT_EQ(ErrorOf([&] { printer.SetPrinterIndex(outside); }), "Printer index out of range") << outside;
    }
    EXPECT_EQ(printer.PrinterIndex(), 1);
}

// The driver names no default, or one that is no longer listed.
TEST_F(PrinterTest, ADefaultOutsideTheListCountsAsNoneAndTheFirstPrinterServes) {
    // -1 means the driver names no default; 2 is one past the end of a list of two.
    for (int32_t missing : {-1, 2}) {
        driver.Default = missing;
        TPrinter printer;
        EXPECT_EQ(printer.PrinterIndex(), 0) << missing;
        Names names = Get(printer);
        EXPECT_STREQ(names.Device, "Office") << missing;
        printer.SetPrinter(names.Device, names.Driver, names.Port, 0);
        EXPECT_EQ(printer.PrinterIndex(), 0) << missing;
    }
}

TEST_F(PrinterTest, GivesItsDeviceModeAndTakesOneBack) {
    TPrinter printer;
    Names first = Get(printer);
    EXPECT_STREQ(first.Driver, "Scripted");
    EXPECT_STREQ(first.Port, "FILE:");
    ASSERT_NE(first.Mode, 0u);
    EXPECT_EQ(Get(printer).Mode, first.Mode);  // the same device mode each time
    auto* mode = static_cast<DEVMODEA*>(GlobalLock(first.Mode));
    EXPECT_STREQ(mode->dmDeviceName, "Plotter");
    // The change goes straight into the block behind the handle, so it reaches the job once the
    // same handle is given back.
    mode->dmCopies = 7;
    GlobalUnlock(first.Mode);

    printer.SetPrinter("Plotter", "", "", first.Mode);
    printer.BeginDoc();
    printer.EndDoc();
    EXPECT_EQ(driver.Jobs.at(0).DeviceMode->dmCopies, 7);

    // Handle 0 drops the device mode; the driver's default comes back.
    printer.SetPrinter("Plotter", "", "", 0);
    // A size of 0 shows that the handle was freed, not merely forgotten.
    EXPECT_EQ(GlobalSize(first.Mode), 0u);
    Names again = Get(printer);
    EXPECT_NE(again.Mode, first.Mode);
    EXPECT_EQ(static_cast<DEVMODEA*>(GlobalLock(again.Mode))->dmCopies, 1);
    GlobalUnlock(again.Mode);

    // A device mode of someone else's becomes the printer object's.
    HGLOBAL given = GlobalAlloc(GHND, sizeof(DEVMODEA));
    printer.SetPrinter("Office", "", "", given);
    EXPECT_EQ(printer.PrinterIndex(), 0);
    // Taking over the new handle frees the one held before. From here on the caller no longer owns
    // the handle it passed in.
    EXPECT_EQ(GlobalSize(again.Mode), 0u);
    EXPECT_EQ(Get(printer).Mode, given);

    EXPECT_EQ(ErrorOf([&] { printer.SetPrinter("Nowhere", "", "", 0); }), "Printer index out of range");
}

TEST_F(PrinterTest, ChangingThePrinterDropsTheDeviceMode) {
    TPrinter printer;
    HGLOBAL plotter = Get(printer).Mode;
    printer.SetPrinterIndex(0);
    // The device mode was made for Plotter, so it is freed with the change and the next request
    // makes one that names Office.
    EXPECT_EQ(GlobalSize(plotter), 0u);
    EXPECT_STREQ(static_cast<DEVMODEA*>(GlobalLock(Get(printer).Mode))->dmDeviceName, "Office");
}

TEST_F(PrinterTest, NothingChangesPrintersWhileAJobIsOpen) {
    TPrinter printer;
    printer.BeginDoc();
    EXPECT_TRUE(printer.Printing());
    // The open job belongs to the current printer, so both ways of changing printers and a second
    // BeginDoc are refused until EndDoc.
    EXPECT_EQ(ErrorOf([&] { printer.SetPrinterIndex(0); }), "Printing in progress");
    EXPECT_EQ(ErrorOf([&] { printer.SetPrinter("Office", "", "", 0); }), "Printing in progress");
    EXPECT_EQ(ErrorOf([&] { printer.BeginDoc(); }), "Printing in progress");
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(ErrorOf([&] { printer.NewPage(); }), "Printer is not currently printing");
    EXPECT_EQ(ErrorOf([&] { printer.EndDoc(); }), "Printer is not currently printing");
    EXPECT_EQ(ErrorOf([&] { printer.Abort(); }), "Printer is not currently printing");
}

TEST_F(PrinterTest, AJobRecordsItsSheetsAndAStartOnABegunSheetBeginsNoOther) {
    TPrinter printer;
    printer.Title = "Monthly report";
    printer.BeginDoc();
    EXPECT_EQ(printer.PageNumber(), 1);
    printer.Canvas()->Rectangle(0, 0, 10, 20);
    printer.NewPage();
    // NewPage has already begun this sheet. The call still reports success but must add no sheet,
    // which is why the job ends with three sheets and not four.
    EXPECT_GT(StartPage(printer.Handle()), 0);
    printer.Canvas()->TextOut(5, 6, "second");
    printer.NewPage();
    printer.Canvas()->MoveTo(1, 1);
    printer.Canvas()->LineTo(3, 4);
    EXPECT_EQ(printer.PageNumber(), 3);
    printer.EndDoc();
    // The canvas remains usable after EndDoc, but this rectangle must not turn up on the last
    // sheet checked below.
    printer.Canvas()->Rectangle(0, 0, 1, 1);  // outside a job: nowhere

    ASSERT_EQ(driver.Jobs.size(), 1u);
    const ScriptedJob& job = driver.Jobs[0];
    EXPECT_EQ(job.Printer, "Plotter");
    EXPECT_EQ(job.Title, "Monthly report");
    EXPECT_TRUE(job.Ended);
    EXPECT_FALSE(job.Aborted);
    ASSERT_EQ(job.Sheets.size(), 3u);
    EXPECT_EQ(job.Sheets[0].Calls, (std::vector<std::string>{"Rectangle 0 0 10 20"}));
    // Sheets begun by NewPage start with a Refresh; the first sheet, begun by BeginDoc, has none.
    EXPECT_EQ(job.Sheets[1].Calls, (std::vector<std::string>{"Refresh", "Text 5 6 second"}));
    // MoveTo records nothing by itself; its point becomes the start of the line that LineTo
    // records.
    EXPECT_EQ(job.Sheets[2].Calls, (std::vector<std::string>{"Refresh", "Line 1 1 3 4"}));
    // Without an open job there is no sheet to start, so the result is not positive.
    EXPECT_LE(StartPage(printer.Handle()), 0);
}

TEST_F(PrinterTest, AbortDiscardsTheJob) {
    TPrinter printer;
    printer.BeginDoc();
    printer.NewPage();
    printer.Abort();
    EXPECT_FALSE(printer.Printing());
    EXPECT_TRUE(printer.Aborted());
    EXPECT_TRUE(driver.Jobs.at(0).Aborted);
    EXPECT_FALSE(driver.Jobs.at(0).Ended);
    // The aborted flag outlives the job it tells of and is cleared when the next one begins.
    printer.BeginDoc();
    EXPECT_FALSE(printer.Aborted());
    printer.EndDoc();
}

// Destroying the object with a job open aborts the job, so half a document is never ended as if it
// were whole.
TEST_F(PrinterTest, APrinterObjectGoingAwayMidJobPrintsNothing) {
    {
        TPrinter printer;
        printer.BeginDoc();
    }
    EXPECT_TRUE(driver.Jobs.at(0).Aborted);
    EXPECT_FALSE(driver.Jobs.at(0).Ended);
}

TEST_F(PrinterTest, ADriverErrorLeavesNoJobOpen) {
    TPrinter printer;
    // Errors are keyed by the driver step that should fail. Whether starting or ending fails,
    // Printing must be false afterwards, or the printer object would refuse later jobs.
    driver.Errors["StartJob"] = "queue stopped";
    EXPECT_THROW(printer.BeginDoc(), Exception);
    EXPECT_FALSE(printer.Printing());
    driver.Errors.clear();
    printer.BeginDoc();
    driver.Errors["End"] = "disk full";
    EXPECT_THROW(printer.EndDoc(), Exception);
    EXPECT_FALSE(printer.Printing());
}

TEST_F(PrinterTest, TheDeviceContextAnswersForTheChosenPrinter) {
    TPrinter printer;
    HDC dc = printer.Handle();
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 4960);
    uint16_t asked = GETPHYSPAGESIZE;
    // The support query takes the number of the escape in question as its input and answers above
    // 0 when the driver has it.
    EXPECT_GT(Escape(dc, QUERYESCSUPPORT, sizeof asked, &asked, nullptr), 0);
    POINT size;
    EXPECT_GT(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &size), 0);
    EXPECT_EQ(size.x, 4960);
    EXPECT_EQ(size.y, 7016);
    driver.Printers[1].Escapes.clear();
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof asked, &asked, nullptr), 0);
    EXPECT_EQ(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &size), 0);
    // A driver error turns into the value 0 here instead of an exception, the same answer as for
    // the null handle.
    driver.Errors["Geometry"] = "offline";
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 0);
    EXPECT_EQ(GetDeviceCaps(HDC(0), LOGPIXELSX), 0);
}

TEST_F(PrinterTest, TheSpoolerGivesThePaperListWithinTheOutputGiven) {
    driver.Printers[0].Papers = std::vector<WORD>{1, 9, 11, 256};
    EXPECT_EQ(DeviceCapabilitiesA("Office", "", DC_PAPERS, nullptr, nullptr, 0), 4);
    WORD papers[3] = {0, 0, 0};
    // There is room for two entries, so only 1 and 9 are written and the third element keeps its
    // 0. The result is still the full count of 4, which tells a caller how much room to provide.
    EXPECT_EQ(DeviceCapabilitiesA("Office", "", DC_PAPERS, reinterpret_cast<char*>(papers), nullptr, 2), 4);
    EXPECT_EQ(papers[1], 9);
    EXPECT_EQ(papers[2], 0);
    EXPECT_EQ(DeviceCapabilitiesA("Nowhere", "", DC_PAPERS, nullptr, nullptr, 0), -1);
    EXPECT_EQ(DeviceCapabilitiesA("Office", "", 99, nullptr, nullptr, 0), -1);
}

TEST(PrinterWithoutPrintersTest, IsSaneAndPrintsNothing) {
    InstallScriptedPrintDriver();
    TPrinter* printer = Printer();
    EXPECT_TRUE(printer->Printers().empty());
    EXPECT_EQ(printer->PrinterIndex(), -1);
    // Filled beforehand with "x" and 1, so the checks show that GetPrinter clears them rather than
    // leaving them alone.
    char device[128] = "x", driver[128], port[128];
    HGLOBAL mode = 1;
    printer->GetPrinter(device, driver, port, mode);
    EXPECT_STREQ(device, "");
    EXPECT_EQ(mode, 0u);
    EXPECT_EQ(printer->PageWidth(), 0);
    EXPECT_THROW(printer->BeginDoc(), EPrinter);
    EXPECT_EQ(ErrorOf([&] { printer->SetPrinterIndex(0); }), "Printer index out of range");
    // -1 stays acceptable with no printers at all, while index 0 is out of range.
    printer->SetPrinterIndex(-1);
}

TEST(SharedPrinterTest, FollowsTheInstalledDriver) {
    InstallScriptedPrintDriver().Add("First");
    EXPECT_EQ(Printer()->Printers(), std::vector<std::string>{"First"});
    // The shared printer object must not keep the list it read from the previous driver.
    InstallScriptedPrintDriver().Add("Second");
    EXPECT_EQ(Printer()->Printers(), std::vector<std::string>{"Second"});
}

TEST(GlobalMemoryTest, HandlesStayDeadOnceFreed) {
    HGLOBAL block = GlobalAlloc(GHND, 16);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[15], 0);
    EXPECT_EQ(GlobalLock(block), bytes);  // the memory does not move
    // The block was locked twice, so the first unlock returns 1, still locked, and the second 0.
    EXPECT_EQ(GlobalUnlock(block), 1);
    EXPECT_EQ(GlobalUnlock(block), 0);
    EXPECT_EQ(GlobalSize(block), 16u);
    EXPECT_EQ(GlobalFree(block), 0u);
    // Freeing returns 0 on success and the handle itself on failure, so a second free is reported
    // and does no harm.
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalSize(block), 0u);
    // A freed number is not handed out again at once, so a stale handle can't silently reach the
    // new block.
    EXPECT_NE(GlobalAlloc(GHND, 16), block);
}

}  // namespace
