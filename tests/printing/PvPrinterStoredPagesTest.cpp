/*
 * Covers reports kept as files: loading them, saving them and printing their stored pages. A
 * loaded file takes the place of the printer's pages, SaveReportFile copies them out, and
 * PrintStoredPages sends those in range to the scripted driver, whose job list the tests read.
 * Window messages are handled while PrintStoredPages works, so several tests post a message first
 * and let its handler cancel, end the application, destroy the printer, print again or load in the
 * middle of a job. Others change bytes of a file and check what still loads or prints.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <cstring>
#include <iterator>

#include "pages/PvPageList.h"
#include "pages/PvStream.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/MetafileCanvas.h"
#include "platform/classlib/Printer.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/Exception.h"
#include "printing/PrinterSettings.h"
#include "printing/PvMessages.h"
#include "printing/PvPrinter.h"
#include "printing/ReportExportFilter.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/ReportRun.h"
#include "tests/support/ScriptedPrintDriver.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary mode so that files compare byte for byte. A file that cannot be opened gives an
// empty string, so a comparison with a missing file fails only if the other side has content.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A scripted printer offering the given paper numbers, with or without
// the orientation member, and a device mode that starts on paper 9 (A4).
ScriptedPrintDriver& InstallPrinter(std::vector<WORD> papers, bool orientation = true) {
    ScriptedPrintDriver& driver = InstallScriptedPrintDriver();
    ScriptedPrinter& printer = driver.Add("Office");
    printer.DeviceMode = MakeDeviceMode(DM_PAPERSIZE | DM_COPIES | (orientation ? DM_ORIENTATION : 0));
    printer.Papers = std::move(papers);
    return driver;
}

class StoredPagesTest : public ::testing::Test {
protected:
    void SetUp() override { Application->ProcessMessages(); }
    ScratchFolder folder;
};

}  // namespace

TEST_F(StoredPagesTest, PaperIsRecognizedFromTheSizeOfPageOne) {
    struct Case {
        const char* what;
        int width, height;
        std::vector<WORD> papers;
        bool orientation;
        TPvPaperSize format;
        TPrinterOrientation result;
    };
    // Sizes are pixels at 96 per inch: Letter, 8.5 by 11 inches, is 816 by 1056. Several formats
    // can share a size, and then the last one that the printer supports is taken, so papers 1, 2
    // and 18 end in Note. Sizes are compared in coarse units, rounded down: 559 pixels are 147.9
    // mm, or 36.98 steps of 4 mm, and count as 36, while A5's 148 mm count as 37. A4 portrait is
    // also the starting state, which is what remains when nothing is recognized.
    const std::vector<Case> cases = {
        {"A4 and A4Small: the last supported wins", 794, 1123, {9, 10}, true, A4Small, poPortrait},
        {"A4 alone", 794, 1123, {9}, true, A4, poPortrait},
        {"A4 unsupported keeps the format", 794, 1123, {1}, true, A4, poPortrait},
        {"Letter, LetterSmall and Note: Note", 816, 1056, {1, 2, 18}, true, Note, poPortrait},
        {"Letter without Note", 816, 1056, {1}, true, Letter, poPortrait},
        {"A4 turned", 1123, 794, {9}, true, A4, poLandscape},
        {"no orientation support keeps portrait", 1123, 794, {9}, false, A4, poPortrait},
        {"Tabloid, Ledger, 11X17 without 11X17", 1050, 1625, {3, 4}, true, Ledger, poPortrait},
        {"squares end in landscape", 385, 385, {24, 25}, true, DSheet, poLandscape},
        {"36.98 units are 36, not A5's 37", 559, 794, {11}, true, A4, poPortrait},
    };
    for (const Case& c : cases) {
        // Installed anew for each case and before the printer is made, since the papers on offer
        // decide the result.
        InstallPrinter(c.papers, c.orientation);
        std::string file = folder.File("recognized.pvx");
        WriteReportFile(file, 1, c.width, c.height);
        TPvPrinter printer;
        printer.SelectPrinter(-1);
        printer.LoadReportFile(file);
        EXPECT_EQ(printer.PaperFormat(), c.format) << c.what;
        EXPECT_EQ(printer.PaperOrientation(), c.result) << c.what;
        EXPECT_EQ(printer.RunStatus, StatusFinished) << c.what;
    }
}

TEST_F(StoredPagesTest, WithoutPrintersTheLoadRecognizesNothingAndStillFinishes) {
    InstallScriptedPrintDriver();
    std::string file = folder.File("landscape.pvx");
    WriteReportFile(file, 2, 1123, 794);
    TPvPrinter printer;
    printer.LoadReportFile(file);
    EXPECT_EQ(printer.PaperFormat(), A4);
    // The stored page is 1123 by 794, so recognition would have turned the paper to landscape;
    // portrait shows that it was skipped.
    EXPECT_EQ(printer.PaperOrientation(), poPortrait);
    EXPECT_EQ(printer.RunStatus, StatusFinished);
    EXPECT_EQ(printer.PageTotal, 2);
}

TEST_F(StoredPagesTest, ALoadReplacesThePagesAndLeavesTheRunSettings) {
    InstallPrinter({9});
    std::string file = folder.File("three.pvx");
    WriteReportFile(file, 3, 794, 1123, /*coded=*/true);
    MessageRecorder preview;
    TPvPrinter printer;
    printer.NotifyWindow = &preview;
    int setup = 0, exported = 0;
    printer.PrintSetupHook = [&](TObject*) { ++setup; };
    printer.ExportHook = [&](TReportExportFilter*) { ++exported; };
    printer.FirstPrintPage = 2;
    printer.DocumentTitle = "kept";
    // Leaves a run open on purpose, with page 1 unfinished, so that the load has something to
    // stop.
    printer.BeginDocument();
    printer.NewPage();

    printer.LoadReportFile(file);
    EXPECT_TRUE(printer.CancelRequested);  // the run was asked to stop
    EXPECT_EQ(printer.RunStatus, StatusFinished);
    EXPECT_EQ(printer.PageTotal, 3);
    EXPECT_TRUE(printer.LoadedFromFile);
    // After a load the printer and its page store share one stream object, so both read the same
    // file.
    EXPECT_EQ(printer.PageStream, printer.PageStore->PageStream);
    EXPECT_EQ(printer.DeviceScaleX, 96.0L / 254.0L);
    // 2100 tenths of a millimetre * 96 / 254 = 793.7, rounded to 794: lengths are converted at the
    // screen's scale, not at the printer's.
    EXPECT_EQ(printer.ToDeviceWidth(2100), 794);
    EXPECT_EQ(printer.FirstPrintPage, 2);
    EXPECT_EQ(printer.DocumentTitle, "kept");
    EXPECT_EQ(printer.ReadyPages, 0);
    for (int n = 1; n <= 3; ++n) EXPECT_NE(printer.FetchPage(n), nullptr) << n;

    TReportExportFilter filter;
    printer.ShowPrinterSetup(&printer);
    printer.ExportWithFilter(&filter);
    // Once the pages come from a file, printer setup and export no longer reach their hooks.
    EXPECT_EQ(setup, 0);
    EXPECT_EQ(exported, 0);
    Application->ProcessMessages();
    // Neither the load nor the open page it stopped may announce anything to the preview.
    EXPECT_TRUE(preview.Messages.empty());
}

TEST_F(StoredPagesTest, AFailedLoadLeavesTheLoadedReportAsItWas) {
    InstallPrinter({9, 1});
    struct Case {
        const char* what;
        std::function<std::string()> make;
        std::string error;
    };
    const std::string missing = folder.File("missing.pvx");
    // Each file is made only when its case runs. An empty error text means that any Exception will
    // do and its wording is not compared.
    const std::vector<Case> cases = {
        {"no such file", [&] { return missing; }, "Cannot open file " + missing},
        {"page 1 no metafile",
         [&] {
             // Coded pages read as plain.
             std::string file = folder.File("foreign.pvx");
             WriteReportFile(file, 4, 1123, 794, /*coded=*/true);
             std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
             // A zero at byte 25 of the header makes the loader take the coded pages for plain
             // ones, and their bytes form no metafile.
             f.seekp(25);
             f.put('\0');
             return file;
         },
         "Metafile is not valid"},
        {"cut inside page 1",
         [&] {
             std::string file = folder.File("cut.pvx");
             WriteReportFile(file, 4, 1123, 794);
             // The header takes 128 bytes, so 22 bytes of the first record are left, too few for
             // its page.
             fs::resize_file(file, 150);
             return file;
         },
         ""},
    };
    std::string loaded = folder.File("letter.pvx");
    WriteReportFile(loaded, 2, 816, 1056);
    for (const Case& c : cases) {
        TPvPrinter printer;
        printer.LoadReportFile(loaded);
        // Made outside the try block, so that trouble in building the file is not mistaken for the
        // load's own error.
        const std::string name = c.make();
        try {
            printer.LoadReportFile(name);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const Exception& e) {
            if (!c.error.empty()) {
                EXPECT_EQ(std::string(e.what()), c.error) << c.what;
            }
        }
        EXPECT_EQ(printer.RunStatus, StatusFinished) << c.what;
        EXPECT_EQ(printer.PageTotal, 2) << c.what;
        EXPECT_EQ(printer.PaperFormat(), Letter) << c.what;
        EXPECT_EQ(printer.PaperOrientation(), poPortrait) << c.what;
        // Page 2 has to be read after the failed load, which shows that the pages of the report
        // loaded before can still be fetched.
        std::unique_ptr<TMetafile> page = printer.FetchPage(2);
        ASSERT_NE(page, nullptr) << c.what;
        EXPECT_EQ(page->Width(), 816) << c.what;
        std::string copy = folder.File("copy.pvx");
        printer.SaveReportFile(copy);
        // The copy must equal the file loaded first, byte for byte, so the failed load changed
        // neither the pages nor the header.
        EXPECT_EQ(Contents(copy), Contents(loaded)) << c.what;
    }

    // Before any load the run's pages stay the same way, and a run after a
    // failed load starts from no pages.
    TPvPrinter printer;
    RunPages(printer, 3);
    EXPECT_THROW(printer.LoadReportFile(missing), EFOpenError);
    EXPECT_EQ(printer.RunStatus, StatusFinished);
    EXPECT_FALSE(printer.LoadedFromFile);
    EXPECT_NE(printer.FetchPage(3), nullptr);
    // A finished printer refuses BeginDocument, so the pages must be discarded before it can run
    // again. The count of 2 below then shows that none of the first three remained.
    printer.DiscardPages();
    RunPages(printer, 2);
    EXPECT_EQ(printer.PageStore->StoredPages, 2);
}

TEST_F(StoredPagesTest, FilesWithNoPagesLoadAndAHeaderWithoutItsPagesIsRefused) {
    InstallPrinter({9});
    std::string headerOnly = folder.File("header-only.pvx");
    WriteReportFile(headerOnly, 3, 1123, 794);
    fs::resize_file(headerOnly, 128);  // the header still counts 3 pages
    TPvPrinter printer;
    EXPECT_THROW(printer.LoadReportFile(headerOnly), EReadError);

    std::string empty = folder.File("empty.pvx");
    // Here the header itself counts 0 pages, so the same lack of page records is no error.
    WriteReportFile(empty, 0, 794, 1123);
    printer.LoadReportFile(empty);
    EXPECT_EQ(printer.PageTotal, 0);
    EXPECT_EQ(printer.RunStatus, StatusFinished);
    std::string copy = folder.File("empty-copy.pvx");
    printer.SaveReportFile(copy);
    EXPECT_EQ(Contents(copy), Contents(empty));
}

TEST_F(StoredPagesTest, SavingCopiesTheLoadedFileAndNeverItself) {
    InstallPrinter({9});
    std::string file = folder.File("five.pvx");
    WriteReportFile(file, 5, 794, 1123);
    const std::string original = Contents(file);
    TPvPrinter printer;
    printer.LoadReportFile(file);

    std::string copy = folder.File("copy.pvx");
    printer.SaveReportFile(copy);
    EXPECT_EQ(Contents(copy), original);
    printer.SaveReportFile(copy);  // replacing a file of that name
    EXPECT_EQ(Contents(copy), original);

    try {
        // The printer still reads its pages from this file, so writing over it would destroy the
        // source of the copy. The refusal must come before the file is touched, as the comparison
        // below shows.
        printer.SaveReportFile(file);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + file);
    }
    EXPECT_EQ(Contents(file), original);
    EXPECT_NE(printer.FetchPage(5), nullptr);  // still loaded

    // A second load lets go of the first file, which can then be replaced.
    printer.LoadReportFile(copy);
    printer.SaveReportFile(file);
    EXPECT_EQ(Contents(file), original);
    // Only the two reports are in the folder: no save, refused or successful, left a working file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 2);
}

TEST_F(StoredPagesTest, SavingWhileIdleOrRunningMakesNoFile) {
    InstallPrinter({9});
    TPvPrinter printer;
    std::string target = folder.File("never.pvx");
    // In the idle state the call returns without an error and without a file, and the same holds
    // during a run. Only after EndDocument does the same call write.
    printer.SaveReportFile(target);
    printer.BeginDocument();
    printer.NewPage();
    printer.SaveReportFile(target);
    EXPECT_FALSE(fs::exists(target));
    printer.EndDocument();
    printer.SaveReportFile(target);
    EXPECT_TRUE(fs::exists(target));
}

TEST_F(StoredPagesTest, AFailedSaveLeavesTheOldFileAndNothingPartial) {
    InstallPrinter({9});
    std::string target = folder.File("kept.pvx");
    std::ofstream(target) << "the old report";
    TPvPrinter printer;
    RunPages(printer, 40);  // well past a 4 KiB file-size limit
    // The file-size limit holds for a whole process, so the save runs in a child and the test
    // process keeps its own limits.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The exit code carries the outcome to the parent: 0 for the expected write error, 1 for a
        // save that succeeded, 2 for another exception.
        int code = 3;
        try {
            printer.SaveReportFile(target);
            code = 1;
        } catch (const EWriteError&) {
            code = 0;
        } catch (...) {
            code = 2;
        }
        // Leaves at once, without destructors or exit handlers, so the child does not run the
        // cleanup of the fixture and the test framework that belongs to the parent.
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A write past the limit also raises a signal that ends a process by default; a child lost
    // that way has no exit code and fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save should fail with a write error";
    EXPECT_EQ(Contents(target), "the old report");
    // One file, the old report, is all that may remain: a partly written file under another name
    // would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1);
}

namespace {

// Five stored pages loaded from a file, printed on the scripted printer
// with its printable area of 4760 x 6816 pixels.
class PrintStoredPagesTest : public StoredPagesTest {
protected:
    void SetUp() override {
        StoredPagesTest::SetUp();
        std::string file = folder.File("five.pvx");
        WriteReportFile(file, 5, 794, 1123);
        // Held by pointer rather than as a plain member, because one test destroys the printer in
        // the middle of its own call.
        printer = std::make_unique<TPvPrinter>();
        printer->LoadReportFile(file);
        printer->DocumentTitle = "Stored";
    }

    // For each sheet of the one job, the metafile drawn on it, if any.
    std::vector<std::string> Sheets() {
        std::vector<std::string> sheets;
        // EXPECT rather than ASSERT, since ASSERT needs a function that returns void; the check
        // below keeps an empty job list from being indexed.
        EXPECT_EQ(driver.Jobs.size(), 1u);
        if (driver.Jobs.empty()) return sheets;
        for (const ScriptedSheet& sheet : driver.Jobs[0].Sheets) {
            std::string drawn;
            // Draws are joined, so a sheet with two pages on it would not equal the expected text,
            // and a blank sheet shows up as an empty string.
            for (const std::string& call : sheet.Calls)
                if (call.rfind("StretchDraw", 0) == 0) drawn += call;
            sheets.push_back(drawn);
        }
        return sheets;
    }

    // Initialized with the fixture object and thus before SetUp makes the printer, which has to
    // find this driver installed.
    ScriptedPrintDriver& driver = InstallPrinter({9});
    std::unique_ptr<TPvPrinter> printer;
};

const std::string Page = "StretchDraw 0 0 4760 6816 metafile 794 1123";

}  // namespace

TEST_F(PrintStoredPagesTest, TheRangeDecidesThePagesAndTheSheets) {
    struct Case {
        int32_t first, last;
        size_t sheets;
    };
    // Zero leaves an end open, so 4 to 0 prints pages 4 and 5. An end past the last page is cut
    // back: 3 to 9 prints pages 3, 4 and 5.
    for (Case c : {Case{0, 0, 5}, Case{2, 3, 2}, Case{0, 3, 3}, Case{4, 0, 2}, Case{3, 9, 3}}) {
        driver.Jobs.clear();
        printer->FirstPrintPage = c.first;
        printer->LastPrintPage = c.last;
        printer->PrintStoredPages();
        EXPECT_EQ(Sheets(), std::vector<std::string>(c.sheets, Page)) << c.first << "-" << c.last;
        EXPECT_TRUE(driver.Jobs[0].Ended);
        EXPECT_EQ(driver.Jobs[0].Title, "Stored");
    }
}

TEST_F(PrintStoredPagesTest, ARangeThatHoldsNoPageSendsNoJob) {
    struct Case {
        int32_t first, last;
    };
    // 2147483647 is the largest 32-bit signed number, so counting one step past it would overflow.
    // As a first page it lies beyond the five stored ones, like 6.
    for (Case c : {Case{4, 2}, Case{2147483647, 2147483647}, Case{2147483647, 0}, Case{6, 9}}) {
        printer->FirstPrintPage = c.first;
        printer->LastPrintPage = c.last;
        printer->PrintStoredPages();
        EXPECT_TRUE(driver.Jobs.empty()) << c.first << "-" << c.last;
        // A job sent by mistake is dropped here, so that it does not fail the cases after it too.
        driver.Jobs.clear();
    }
    std::string empty = folder.File("empty.pvx");
    WriteReportFile(empty, 0, 794, 1123);
    printer->LoadReportFile(empty);
    printer->FirstPrintPage = 0;
    printer->LastPrintPage = 0;
    printer->PrintStoredPages();
    EXPECT_TRUE(driver.Jobs.empty());
    EXPECT_FALSE(printer->DevicePrinter->Printing());
}

TEST_F(PrintStoredPagesTest, ACancelWhilePageOnePrintsAbortsTheJobWithoutStartingAnotherSheet) {
    MessageRecorder window;
    window.OnMessage = [&](TMessage&) { printer->RequestCancel(); };
    // Posted before printing starts and handled while page 1 is under way, which is the moment the
    // cancel has to come from.
    PostMessageA(window.Handle(), WM_USER, 0, 0);
    printer->PrintStoredPages();
    EXPECT_EQ(Sheets(), std::vector<std::string>{Page});
    EXPECT_TRUE(driver.Jobs[0].Aborted);
    EXPECT_FALSE(printer->DevicePrinter->Printing());
}

TEST_F(PrintStoredPagesTest, TheApplicationEndingBetweenTwoPagesSendsThePagesDrawn) {
    MessageRecorder window;
    int handled = 0;
    window.OnMessage = [&](TMessage&) {
        // The first message is handled while page 1 prints and only posts a second one. That one
        // is handled after page 1 is drawn and before page 2 starts, which is where this test
        // needs to act.
        if (++handled == 1)
            PostMessageA(window.Handle(), WM_USER, 0, 0);
        else
            Application->Terminated = true;
    };
    PostMessageA(window.Handle(), WM_USER, 0, 0);
    printer->PrintStoredPages();
    // The application object is shared between tests, so the flag is reset before the checks.
    Application->Terminated = false;
    EXPECT_EQ(Sheets(), std::vector<std::string>{Page});
    // Unlike a cancel, which aborts the job, this ends it, and the one sheet already drawn goes to
    // the spooler.
    EXPECT_TRUE(driver.Jobs[0].Ended);
}

TEST_F(PrintStoredPagesTest, APrinterDestroyedBetweenTwoPagesSendsThePagesDrawnAndIsNotTouchedAgain) {
    MessageRecorder window;
    int handled = 0;
    window.OnMessage = [&](TMessage&) {
        if (++handled == 1)
            PostMessageA(window.Handle(), WM_USER, 0, 0);
        else
            printer.reset();
    };
    // Keeps the address for the call, during which the handler empties the smart pointer. After
    // the call it points to a destroyed object and must not be used.
    TPvPrinter* released = printer.get();
    PostMessageA(window.Handle(), WM_USER, 0, 0);
    released->PrintStoredPages();
    EXPECT_EQ(printer, nullptr);
    EXPECT_EQ(Sheets(), std::vector<std::string>{Page});
    // The job was closed properly although its printer had gone; page 1 is sent and no second
    // sheet was begun.
    EXPECT_TRUE(driver.Jobs[0].Ended);
}

TEST_F(PrintStoredPagesTest, PrintingAgainBetweenPagesAbortsTheOpenJobAndBeginsANewOne) {
    MessageRecorder window;
    int handled = 0;
    window.OnMessage = [&](TMessage&) {
        // Only the second message prints again. The inner call finds the job open after one sheet,
        // aborts it and prints its own five pages.
        if (++handled == 1)
            PostMessageA(window.Handle(), WM_USER, 0, 0);
        else if (handled == 2)
            printer->PrintStoredPages();
    };
    PostMessageA(window.Handle(), WM_USER, 0, 0);
    printer->PrintStoredPages();
    // Just two jobs: when control returns to the outer call, it neither begins another one nor
    // adds sheets to the finished one.
    ASSERT_EQ(driver.Jobs.size(), 2u);
    EXPECT_TRUE(driver.Jobs[0].Aborted);
    EXPECT_EQ(driver.Jobs[0].Sheets.size(), 1u);
    EXPECT_TRUE(driver.Jobs[1].Ended);
    EXPECT_EQ(driver.Jobs[1].Sheets.size(), 5u);
    EXPECT_FALSE(printer->DevicePrinter->Printing());
}

TEST_F(PrintStoredPagesTest, ALoadWhileAJobIsOpenIsRefusedAndTheJobKeepsItsPages) {
    std::string landscape = folder.File("landscape.pvx");
    WriteReportFile(landscape, 3, 1123, 794);
    MessageRecorder window;
    std::string refusal;
    int handled = 0;
    window.OnMessage = [&](TMessage&) {
        if (++handled == 1) {
            PostMessageA(window.Handle(), WM_USER, 0, 0);
            return;
        }
        // Caught inside the handler, so that the error does not travel up through the
        // PrintStoredPages call that is handling the message.
        try {
            printer->LoadReportFile(landscape);
        } catch (const EPrinter& e) {
            refusal = e.what();
        }
    };
    PostMessageA(window.Handle(), WM_USER, 0, 0);
    printer->PrintStoredPages();
    EXPECT_EQ(refusal, "Printing in progress");
    // The other file's pages are 1123 by 794, so one of them slipping into the open job would
    // differ from the expected text.
    EXPECT_EQ(Sheets(), std::vector<std::string>(5, Page));
    EXPECT_EQ(printer->PageTotal, 5);
    // Once the job is with the spooler the file loads.
    printer->LoadReportFile(landscape);
    EXPECT_EQ(printer->PageTotal, 3);
}

TEST(PrintRequestTest, BeforeAnyLoadThePrinterAsksTheReportToPrintItself) {
    Application->ProcessMessages();
    ScriptedPrintDriver& driver = InstallPrinter({9});
    MessageRecorder report;
    TPvPrinter printer;
    printer.ReportWindow = &report;
    RunPages(printer, 2);
    printer.PrintStoredPages();
    printer.DiscardPages();
    printer.PrintStoredPages();
    Application->ProcessMessages();
    // Both calls post a request, the second even though no pages are held any more, because no
    // file was loaded and a report window is set. Its window can then run the report afresh.
    EXPECT_EQ(report.Messages, (std::vector<MessageRecorder::Received>{{PrintRequestMessage, 0, 0},
                                                                      {PrintRequestMessage, 0, 0}}));
    EXPECT_TRUE(driver.Jobs.empty());

    // Without a report window the printer prints what it holds itself.
    TPvPrinter alone;
    RunPages(alone, 2);
    alone.PrintStoredPages();
    ASSERT_EQ(driver.Jobs.size(), 1u);
    EXPECT_EQ(driver.Jobs[0].Sheets.size(), 2u);
}

TEST_F(PrintStoredPagesTest, AHeaderCountingPagesTheFileDoesNotHoldPrintsOnlyThoseItHolds) {
    for (int32_t announced : {8, 2147483647}) {
        // The name differs in each round, because the printer still has the file of the round
        // before loaded.
        std::string file = folder.File("three-of-" + std::to_string(announced) + ".pvx");
        WriteReportFile(file, 3, 794, 1123);
        {
            // The block closes the stream, which writes the changed count at byte 8 to disk before
            // the file is loaded.
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(8);
            f.write(reinterpret_cast<const char*>(&announced), sizeof announced);
        }
        printer->LoadReportFile(file);
        EXPECT_EQ(printer->PageTotal, announced) << "the view still counts the header's pages";
        struct Case {
            int32_t first, last;
            size_t sheets;
        };
        // The end is open, so the header's count would set it; printing must stop after the third
        // page instead. With 2147483647 announced, trying each number would take practically
        // forever.
        for (Case c : {Case{0, 0, 3}, Case{2, 0, 2}}) {
            driver.Jobs.clear();
            printer->FirstPrintPage = c.first;
            printer->LastPrintPage = c.last;
            printer->PrintStoredPages();
            EXPECT_EQ(Sheets(), std::vector<std::string>(c.sheets, Page))
                << announced << ": " << c.first << "-" << c.last;
            ASSERT_EQ(driver.Jobs.size(), 1u);
            EXPECT_TRUE(driver.Jobs[0].Ended);
            EXPECT_FALSE(driver.Jobs[0].Aborted);
            EXPECT_FALSE(printer->DevicePrinter->Printing());
        }
    }
}

TEST_F(PrintStoredPagesTest, RangesReachingTheLargestPageNumberEndAtTheLastStoredPage) {
    printer->FirstPrintPage = 4;
    printer->LastPrintPage = 2147483647;
    printer->PrintStoredPages();
    // Pages 4 and 5: the largest number as the last page is cut to the five stored ones, without
    // overflowing.
    EXPECT_EQ(Sheets(), (std::vector<std::string>{Page, Page}));
    EXPECT_TRUE(driver.Jobs[0].Ended);
}

namespace {

using Bytes = std::vector<char>;

Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Copies the four bytes, because a record may start at an offset that is not aligned for an
// integer. The caller must make sure that at + 4 lies within the data.
int32_t I32(const Bytes& b, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, &b[at], 4);
    return v;
}

// Overwrites in place and keeps the length, so offsets found earlier stay valid.
void PutI32(Bytes& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }

// Where each record starts, along the file's chain of records.
std::vector<size_t> RecordStarts(const Bytes& b) {
    std::vector<size_t> starts;
    // Records follow the 128-byte header. Each has its page number at byte 0 and the file offset
    // of the next record at byte 4. The walk stops where fewer than 8 bytes are left. It suits
    // undamaged data only: an offset that points backward would make it go round without end.
    for (size_t at = 128; at + 8 <= b.size(); at = static_cast<size_t>(I32(b, at + 4))) starts.push_back(at);
    return starts;
}

// A page whose width, 790 + n pixels, tells which it is on a sheet.
std::string Sheet(int n) { return "StretchDraw 0 0 4760 6816 metafile " + std::to_string(790 + n) + " 1123"; }

void WriteNumberedPages(const std::string& file, int pages, bool coded) {
    TPvPageList list;
    list.CompressPages = coded;
    list.PageStream = TPvStream::CreateInMemory(100000).release();
    for (int n = 1; n <= pages; ++n) {
        TMetafile page;
        page.SetWidth(790 + n);
        page.SetHeight(1123);
        {
            // The canvas needs its own block: the drawing goes into the metafile when the canvas
            // is destroyed, which must happen before the page is added.
            TMetafileCanvas canvas(&page, 0);
            canvas.TextOut(10, 10, "Page " + std::to_string(n));
        }
        list.AddPage(page);
    }
    // Brings the header's page count up to date, so it has to come before the copy.
    list.Finish();
    list.CopyToFile(file);
}

}  // namespace

TEST_F(PrintStoredPagesTest, PagesThatCannotBeFetchedGetNoSheetAndThePagesAfterThemPrint) {
    struct Case {
        const char* what;
        int records;
        bool coded;
        std::function<void(Bytes&, const std::vector<size_t>&)> damage;
        std::vector<int> printed;
        bool error;
    };
    // The record list counts from 0, so r[2] is page 3. A wrong page number or a missing record
    // just yields no page, without an error; a halved length or a broken image raises one. The
    // offsets at byte 4 stay intact, which is how the pages behind a damaged one are still found.
    // Page 1 is never damaged, because LoadReportFile refuses a file whose first page is no
    // metafile.
    const std::vector<Case> cases = {
        {"record 3's page number", 5, false, [](Bytes& b, auto& r) { PutI32(b, r[2], 0x5a5a5a); }, {1, 2, 4, 5}, false},
        {"coded record 2's length", 5, true, [](Bytes& b, auto& r) { PutI32(b, r[1] + 8, I32(b, r[1] + 8) / 2); },
         {1, 3, 4, 5}, true},
        {"coded record 3's length", 5, true, [](Bytes& b, auto& r) { PutI32(b, r[2] + 8, I32(b, r[2] + 8) / 2); },
         {1, 2, 4, 5}, true},
        {"a header counting one page more", 4, false, [](Bytes& b, auto&) { PutI32(b, 8, 5); }, {1, 2, 3, 4}, false},
        {"page 5's image", 5, false, [](Bytes& b, auto& r) { PutI32(b, r[4] + 8, 0x7f7f7f7f); }, {1, 2, 3, 4}, true},
    };
    for (const Case& c : cases) {
        std::string file = folder.File("damaged.pvx");
        WriteNumberedPages(file, c.records, c.coded);
        Bytes bytes = FileBytes(file);
        // The starts are computed before the damage is done, since arguments are evaluated before
        // the call.
        c.damage(bytes, RecordStarts(bytes));
        // The temporary stream is closed at the end of this statement, so the load below sees the
        // whole file.
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<long>(bytes.size()));
        TPvPrinter damaged;
        damaged.LoadReportFile(file);
        driver.Jobs.clear();
        std::string error;
        try {
            damaged.PrintStoredPages();
        } catch (const Exception& e) {
            error = e.what();
            // The error comes once the job is with the spooler.
            EXPECT_TRUE(driver.Jobs.size() == 1 && driver.Jobs[0].Ended) << c.what;
        }
        std::vector<std::string> expected;
        for (int n : c.printed) expected.push_back(Sheet(n));
        // The widths tell the pages apart: without page 2 the sheets show 791, 793, 794 and 795. A
        // blank sheet in place of the lost page would add an empty string and fail.
        EXPECT_EQ(Sheets(), expected) << c.what;
        EXPECT_EQ(!error.empty(), c.error) << c.what << ": " << error;
        EXPECT_FALSE(damaged.DevicePrinter->Printing()) << c.what;
    }
}
