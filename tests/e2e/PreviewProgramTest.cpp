// The built program as its user runs it: started on the private X display
// under a real window manager, driven with keys and clicks, looked at
// through screenshots, printing into the private CUPS queue.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "printing/PvPrinter.h"
#include "tests/support/CupsQueue.h"
#include "tests/support/ReportRun.h"
#include "tests/support/ScriptedPrintDriver.h"
#include "tests/support/desktop/Deadline.h"
#include "tests/support/desktop/PreviewProgram.h"
#include "tests/support/desktop/TestDisplay.h"

using namespace std::chrono_literals;

namespace {

// Reads the whole file unchanged. A file that cannot be opened gives an empty string, so a caller
// can poll for a file that is still to be written.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A4 pages recorded by a page run, each with its mark and its number as
// text, saved as a report file.
// Lines of small print below it make a page that takes a while to print,
// as a real report's page does.
void RecordPages(const std::string& fileName, int pages, TPrinterOrientation orientation = poPortrait,
                 int lines = 0) {
    // The recording runs in the test's own process against a scripted printer, so making the
    // report files needs neither a display nor a print queue.
    ScriptedPrintDriver& driver = InstallScriptedPrintDriver();
    driver.Add("Office").DeviceMode = MakeDeviceMode(DM_PAPERSIZE | DM_COPIES | DM_ORIENTATION);
    TPvPrinter recorder;
    recorder.SetPaperOrientation(orientation);
    RunPages(recorder, pages, [&recorder, lines](TCanvas& canvas, int page) {
        PageMark::Draw(canvas, page, [&recorder](int tenths) { return recorder.ToDeviceX(tenths); });
        canvas.Font.Height = recorder.ToDeviceHeight(60);
        canvas.TextOut(recorder.ToDeviceX(200), recorder.ToDeviceY(500), "Page " + std::to_string(page));
        canvas.Font.Height = recorder.ToDeviceHeight(30);
        // Positions are in tenths of a millimetre. With 50 lines the last one stands at 700 + 40 *
        // 49 = 2660, still within the 2970 of an upright A4 page.
        for (int line = 0; line < lines; ++line)
            canvas.TextOut(recorder.ToDeviceX(200), recorder.ToDeviceY(700 + 40 * line),
                           "Line " + std::to_string(line) + " of the page's small print, with its figures 1234567890");
    });
    recorder.SaveReportFile(fileName);
    // The scripted driver is needed for the recording only and is taken out again before the
    // function returns.
    SetPrintDriver(nullptr);
}

// A copy of the file with page n's image damaged: its record no longer
// says that it begins an enhanced metafile.
void DamagePage(const std::string& from, const std::string& to, int n) {
    // The first page record starts at byte 128, and the four bytes at offset 4 of each record give
    // the position of the next. For page 1 no link is followed and bytes 136 to 139 are
    // overwritten; for page 5 four links are followed first. The links themselves stay intact, so
    // the pages behind the damaged one can still be reached.
    std::string bytes = Contents(from);
    size_t record = 128;
    // Four bytes are copied into a wider variable whose upper half is already zero, which gives
    // the right number on a little-endian machine.
    for (int k = 1; k < n; ++k) std::memcpy(&record, &bytes[record + 4], 4);
    const size_t image = record + 8;  // after the record's number and link
    for (size_t i = 0; i < 4; ++i) bytes[image + i] = '\x7F';
    std::ofstream(to, std::ios::binary) << bytes;
}

// Runs one program per test, on report files that the whole suite shares. Tests write only to
// their own run folder, so the shared files stay the same whatever the order of the tests.
class PreviewProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new ScratchFolder;
        RecordPages(folder->File("five.pvx"), 5);
        RecordPages(folder->File("two.pvx"), 2);
        RecordPages(folder->File("seven.pvx"), 7);
        RecordPages(folder->File("landscape.pvx"), 2, poLandscape);
        // The long report has 50 lines on each page so that printing it lasts long enough for a
        // signal or a key to arrive while the job is still running.
        RecordPages(folder->File("four-hundred.pvx"), 400, poPortrait, 50);
    }
    static void TearDownTestSuite() {
        delete folder;
        // Cleared so that a repeated run of the suite starts again from a null pointer.
        folder = nullptr;
    }

    // Leaves every test with a running program whose window has been found. The tool bar is not
    // located yet, so a test that presses buttons calls LocateToolBar or one of the load helpers
    // first.
    void SetUp() override {
        if (display.Name.empty()) GTEST_SKIP() << display.Absence;
        session = std::make_unique<XSession>(display.Name);
        std::map<std::string, std::string> environment;
        // The private scheduler, whose default queue is the test queue.
        if (!queue.Server.empty()) environment["CUPS_SERVER"] = queue.Server;
        program = std::make_unique<PreviewProgram>(*session, run.Path(), environment);
        ASSERT_TRUE(program->WaitForWindow(30s)) << program->LogTail();
    }

    void TearDown() override {
        // The program is null when SetUp skipped, and also after a test that has closed and reset
        // it, so it is checked before a screenshot is taken.
        if (HasFailure() && program) {
            SavePpm(program->Shot(), (std::string(PV_BINARY_DIR) + "/e2e-failure.ppm").c_str());
            std::cerr << "program output:\n" << program->LogTail() << "\n";
        }
    }

    // The tool bar, found once the empty report's run has ended and so
    // every button shows enabled.
    void LocateToolBar() {
        ASSERT_TRUE(WaitFor(10s, [&] { return program->LocateToolBar(); })) << program->ToolBarProblem();
    }

    // Locates the tool bar, loads the file and waits for the mark of page 1. When it succeeds, the
    // report is on the screen and the caller can press buttons or send paging keys at once.
    void LoadPages(const std::string& file) {
        LocateToolBar();
        ASSERT_TRUE(program->ChooseFile(Tool::LoadReport, file));
        ASSERT_TRUE(program->WaitForMark(1, 10s)) << "shown: " << program->ShownMark();
    }
    void LoadFivePages() { LoadPages(FivePages()); }

    // Print pressed on the five-page report: the queue gets a job of five
    // sheets, each with its own page's text.
    void ExpectPrintPutsTheFivePagesOnTheQueue() {
        // The turn is held until the function returns, so it covers both the printing and the
        // reading of the output file.
        CupsQueueTurn turn(queue);
        // An output file left by an earlier job would satisfy the wait below at once, so it is
        // removed before Print is pressed.
        std::filesystem::remove(queue.OutputFile);
        program->Press(Tool::Print);
        ASSERT_TRUE(queue.WaitForOutput()) << queue.LogTail();
        ASSERT_EQ(PdfPageCount(queue.OutputFile), 5);
        for (int page = 1; page <= 5; ++page)
            EXPECT_NE(PdfPageText(queue.OutputFile, page).find("Page " + std::to_string(page)), std::string::npos)
                << page;
    }

    void ExpectEndsWithCodeZeroAndNoPageFile() {
        // The exit is awaited first; only then does an empty list of temporary files show that the
        // program removed its own.
        EXPECT_EQ(program->Process().WaitForExit(20s), 0) << program->LogTail();
        EXPECT_EQ(program->TemporaryFiles(), std::vector<std::string>{});
    }

    static std::string FivePages() { return folder->File("five.pvx"); }
    static std::string TwoPages() { return folder->File("two.pvx"); }

    static ScratchFolder* folder;
    // The program is declared last and so destroyed first, before the session it is driven through
    // and the run folder it works in.
    TestDisplay display = TestDisplay::FromEnvironment();
    CupsQueue queue = CupsQueue::FromEnvironment();
    ScratchFolder run;
    std::unique_ptr<XSession> session;
    std::unique_ptr<PreviewProgram> program;
};

ScratchFolder* PreviewProgramTest::folder = nullptr;

}  // namespace

TEST_F(PreviewProgramTest, TheWindowShowsMaximisedAsPrintPreviewWithNoPaper) {
    ASSERT_TRUE(WaitFor(10s, [&] { return session->Maximised(program->Window()); }))
        << ::testing::PrintToString(session->States(program->Window()));
    EXPECT_EQ(session->Title(program->Window()), "Print Preview");
    EXPECT_EQ(session->Geometry(program->Window()).Width, session->ScreenWidth());
    EXPECT_FALSE(PreviewProgram::FindPaper(program->Shot()));
}

TEST_F(PreviewProgramTest, TheRestoredWindowStandsInTheMiddleOfTheScreen) {
    ASSERT_TRUE(WaitFor(10s, [&] { return session->Maximised(program->Window()); }));
    session->Restore(program->Window());
    ASSERT_TRUE(WaitFor(10s, [&] { return !session->Maximised(program->Window()); }))
        << ::testing::PrintToString(session->States(program->Window()));
    // The frame is the window manager's, so the client area stands a few
    // pixels off the exact middle; the design position is far off it.
    WindowGeometry restored;
    // The maximised state and the size are read separately, so the size is polled too. The last
    // geometry read is kept for the two checks of the middle.
    ASSERT_TRUE(WaitFor(10s, [&] {
        restored = session->Geometry(program->Window());
        return restored.Width < session->ScreenWidth();
    }));
    // The middle of the window is its left edge plus half its width: at X 240 with a width of 800
    // it is 640, the exact middle of a screen 1280 wide.
    EXPECT_NEAR(restored.X + restored.Width / 2, session->ScreenWidth() / 2, 12);
    EXPECT_NEAR(restored.Y + restored.Height / 2, session->ScreenHeight() / 2, 12);
}

TEST_F(PreviewProgramTest, EscTheCloseButtonAndTheCloseBoxEachEndTheProgramWithCodeZero) {
    // One program per way of closing; the first is the fixture's.
    for (const char* way : {"Esc", "Close button", "close box"}) {
        SCOPED_TRACE(way);
        // The pointer is empty from the second round on, because each round ends by resetting it.
        // Each later program gets a folder named after its way of closing.
        if (!program) {
            program = std::make_unique<PreviewProgram>(*session, run.File(way), std::map<std::string, std::string>{});
            ASSERT_TRUE(program->WaitForWindow(30s)) << program->LogTail();
        }
        if (std::string(way) == "Esc") {
            program->Keys("Escape");
        } else if (std::string(way) == "Close button") {
            LocateToolBar();
            program->Press(Tool::Close);
        } else {
            session->RequestClose(program->Window());
        }
        ExpectEndsWithCodeZeroAndNoPageFile();
        program.reset();
    }
}

TEST_F(PreviewProgramTest, SigtermEndsTheProgramWithCodeZeroAndNoPageFileLeft) {
    LoadFivePages();
    program->Process().Signal(SIGTERM);
    ExpectEndsWithCodeZeroAndNoPageFile();
}

TEST_F(PreviewProgramTest, LoadedPagesFollowThePagingKeysAndButtons) {
    LoadFivePages();
    struct Step {
        const char* what;
        std::function<void()> act;
        int page;
    };
    // The inner functions copy the key name or the button, since they run long after the call that
    // made them has returned.
    auto key = [&](const char* keys) { return [this, keys] { program->Keys(keys); }; };
    auto tool = [&](Tool button) { return [this, button] { program->Press(button); }; };
    // The steps build on each other: each expected page follows from the page before it. Next on
    // page 5 and Prior on page 1 must stay where they are, and the buttons start from page 1,
    // where the last key left the report.
    const std::vector<Step> steps = {
        {"Page Down", key("Next"), 2},
        {"Page Down", key("Next"), 3},
        {"End", key("End"), 5},
        {"Page Down on the last page", key("Next"), 5},
        {"Page Up", key("Prior"), 4},
        {"Home", key("Home"), 1},
        {"Page Up on the first page", key("Prior"), 1},
        {"Ctrl+Page Down", key("ctrl+Next"), 5},
        {"Ctrl+Page Up", key("ctrl+Prior"), 1},
        {"Next page", tool(Tool::NextPage), 2},
        {"Last page", tool(Tool::LastPage), 5},
        {"Previous page", tool(Tool::PreviousPage), 4},
        {"First page", tool(Tool::FirstPage), 1},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_TRUE(program->WaitForMark(step.page, 10s))
            << step.what << ": page " << step.page << " expected, marks shown: " << program->ShownMark();
    }
}

TEST_F(PreviewProgramTest, ZoomButtonsShowThePaperAtItsSizeWholeAndAtPageWidth) {
    LoadFivePages();
    program->Press(Tool::Zoom100);
    // A4 at 100 % on a screen of 96 pixels per inch.
    std::optional<PaperOnScreen> paper = program->WaitForPaper([](auto& p) { return p.Width == 794; }, 10s);
    ASSERT_TRUE(paper) << "paper width "
                       << (PreviewProgram::FindPaper(program->Shot())
                               ? PreviewProgram::FindPaper(program->Shot())->Width
                               : 0);
    EXPECT_EQ(program->ShownMark(), 1);

    program->Press(Tool::ZoomFit);
    // The width must be below 794 so that the paper still showing at 100 % cannot end the wait
    // before the zoom has changed.
    paper = program->WaitForPaper([](auto& p) { return p.Whole && p.Width < 794; }, 10s);
    ASSERT_TRUE(paper) << "the whole paper did not show";
    // Whole pixels round the two sides separately, so the proportion of about 1.414 is compared
    // with a small tolerance.
    EXPECT_NEAR(static_cast<double>(paper->Height) / paper->Width, 1123.0 / 794.0, 0.01);
    EXPECT_EQ(program->ShownMark(), 1);

    program->Press(Tool::ZoomToWidth);
    // The limits leave room for the borders: in a window 1280 wide the paper must be wider than
    // 1088 and narrower than 1177, and nine tenths of the full width would be 1152.
    const int window = session->Geometry(program->Window()).Width;
    // Nine tenths of the preview's width, which is the window's less its borders.
    paper =
        program->WaitForPaper([&](auto& p) { return p.Width > window * 85 / 100 && p.Width < window * 92 / 100; }, 10s);
    EXPECT_TRUE(paper);
}

TEST_F(PreviewProgramTest, PrintPutsTheFivePagesOnTheDefaultQueue) {
    if (queue.Name.empty()) GTEST_SKIP() << CupsQueue::Absence();
    LoadFivePages();
    ExpectPrintPutsTheFivePagesOnTheQueue();
}

TEST_F(PreviewProgramTest, ADefaultPrinterThatIsNotInstalledLeavesPrintToTheQueueThatIs) {
    if (queue.Name.empty()) GTEST_SKIP() << CupsQueue::Absence();
    // The new program replaces the fixture's, which ends once the new one has been created. LPDEST
    // names the default destination for CUPS, and here it names a queue that does not exist.
    program = std::make_unique<PreviewProgram>(
        *session, run.File("stale"),
        std::map<std::string, std::string>{{"CUPS_SERVER", queue.Server}, {"LPDEST", "gone-away"}});
    ASSERT_TRUE(program->WaitForWindow(30s)) << program->LogTail();
    LoadFivePages();
    ExpectPrintPutsTheFivePagesOnTheQueue();
}

TEST_F(PreviewProgramTest, SaveReportWritesAByteIdenticalCopy) {
    LoadFivePages();
    const std::string copy = run.File("copy.pvx");
    ASSERT_TRUE(program->ChooseFile(Tool::SaveReport, copy));
    const std::string original = Contents(FivePages());
    // The program saves in its own process, so the copy may be absent or partly written at first;
    // the wait compares the whole content until it matches.
    EXPECT_TRUE(WaitFor(10s, [&] { return Contents(copy) == original; }))
        << std::filesystem::exists(copy) << " " << Contents(copy).size() << " of " << original.size() << " bytes";
}

// A filesystem of its own, taken away again at the end of the test.
class SmallFilesystem {
public:
    SmallFilesystem(const std::string& at, size_t bytes) : at_(at) {
        std::filesystem::create_directories(at);
        // Mounting needs root. Without it, or when the mount fails, the object stays unmounted and
        // the test can skip.
        mounted_ = ::geteuid() == 0 &&
                   ::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
    }
    ~SmallFilesystem() {
        // The object is destroyed at the end of the test body, while the fixture's program may
        // still be running. A detached unmount takes the folder away even if a file in it is still
        // open.
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    std::string at_;
    bool mounted_ = false;
};

TEST_F(PreviewProgramTest, SavingOverAHardLinkedReportOnAFilesystemTooSmallKeepsTheOldReport) {
    const std::string two = Contents(TwoPages());
    const size_t five = Contents(FivePages()).size();
    constexpr size_t Block = 4096;
    // Gives the old report whole blocks and at least one byte to spare: 5000 bytes get 8192, and
    // exactly 8192 bytes get 12288. The check below makes sure that the five pages cannot fit in
    // that room.
    const size_t room = (two.size() / Block + 1) * Block;
    ASSERT_LT(room, five) << "the five pages must outgrow the room the two pages take";
    SmallFilesystem small(run.File("small"), room);
    if (!small.Mounted()) GTEST_SKIP() << "a filesystem of its own needs root";
    const std::string report = run.File("small/report.pvx");
    const std::string otherName = run.File("small/other.pvx");
    std::ofstream(report, std::ios::binary) << two;
    // Both names lead to the same file. Comparing both after the failed save shows a change either
    // way: a write into the old file would alter both names, and a replacement would alter only
    // the first.
    std::filesystem::create_hard_link(report, otherName);

    LoadFivePages();
    ASSERT_TRUE(program->ChooseFile(Tool::SaveReport, report));
    XWindowId box = program->WaitForDialog(10s);
    ASSERT_NE(box, 0u);
    const std::string text = session->MessageText(box);
    EXPECT_NE(text.find("Stream write error (no space left on device)"), std::string::npos) << text;
    session->Keys("Return");
    ASSERT_TRUE(program->WaitForNoDialog(10s));
    EXPECT_EQ(Contents(report), two);
    EXPECT_EQ(Contents(otherName), two);

    // Loading the old report through its second name shows that it is still readable and that the
    // program goes on working after the error. Its last page is 2, not the 5 of the report loaded
    // before.
    ASSERT_TRUE(program->ChooseFile(Tool::LoadReport, otherName));
    EXPECT_TRUE(program->WaitForMark(1, 10s)) << "shown: " << program->ShownMark();
    program->Keys("End");
    EXPECT_TRUE(program->WaitForMark(2, 10s)) << "shown: " << program->ShownMark();
}

TEST_F(PreviewProgramTest, AMissingFileGivesTheMessageBoxAndThePagesStay) {
    LoadFivePages();
    // Moves off page 1 first, so that pages which stayed can be told from a report that was loaded
    // again or reset to its start.
    program->Keys("Next");
    ASSERT_TRUE(program->WaitForMark(2, 10s));
    ASSERT_TRUE(program->ChooseFile(Tool::LoadReport, run.File("missing.pvx")));
    XWindowId box = program->WaitForDialog(10s);
    ASSERT_NE(box, 0u);
    const std::string text = session->MessageText(box);
    EXPECT_NE(text.find("File does not exist"), std::string::npos) << text;
    session->Keys("Return");
    ASSERT_TRUE(program->WaitForNoDialog(10s));
    EXPECT_EQ(program->ShownMark(), PageMark::SquaresOf(2));
}

TEST_F(PreviewProgramTest, APipeOrDeviceInAReportFilesPlaceGivesTheOpenErrorAtOnceAndThePagesStay) {
    LoadFivePages();
    program->Keys("Next");
    ASSERT_TRUE(program->WaitForMark(2, 10s));
    const std::string pipe = run.File("pipe.pvx");
    // A plain open of a pipe for reading waits until somebody opens it for writing, and nobody
    // does here. Reading /dev/zero never reaches an end. The box must therefore come without
    // waiting for either.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& name : {pipe, std::string("/dev/zero")}) {
        ASSERT_TRUE(program->ChooseFile(Tool::LoadReport, name)) << name;
        XWindowId box = program->WaitForDialog(10s);
        ASSERT_NE(box, 0u) << name;
        const std::string text = session->MessageText(box);
        EXPECT_NE(text.find("Cannot open file " + name), std::string::npos) << text;
        session->Keys("Return");
        ASSERT_TRUE(program->WaitForNoDialog(10s)) << name;
        EXPECT_EQ(program->ShownMark(), PageMark::SquaresOf(2)) << name;
    }
}

TEST_F(PreviewProgramTest, ADamagedFileGivesItsErrorAndTheFirstFilesPagesAreStillShownPagedAndPrinted) {
    LoadFivePages();
    program->Keys("Next");
    ASSERT_TRUE(program->WaitForMark(2, 10s));
    const std::string damaged = run.File("damaged.pvx");
    // The damage is in the first page, and here the load itself is refused. Damage to a later page
    // shows only when that page is reached, as the test with the damaged page 5 has it.
    DamagePage(TwoPages(), damaged, 1);
    ASSERT_TRUE(program->ChooseFile(Tool::LoadReport, damaged));
    XWindowId box = program->WaitForDialog(10s);
    ASSERT_NE(box, 0u);
    const std::string text = session->MessageText(box);
    EXPECT_NE(text.find("Metafile is not valid"), std::string::npos) << text;
    session->Keys("Return");
    ASSERT_TRUE(program->WaitForNoDialog(10s));
    // The five pages stay: shown, paged and printed.
    EXPECT_EQ(program->ShownMark(), PageMark::SquaresOf(2));
    program->Keys("End");
    EXPECT_TRUE(program->WaitForMark(5, 10s)) << "shown: " << program->ShownMark();
    program->Keys("Prior");
    EXPECT_TRUE(program->WaitForMark(4, 10s)) << "shown: " << program->ShownMark();
    // Without a queue only the printing part is left out; the test still counts for everything
    // checked above.
    if (queue.Name.empty()) return;
    ExpectPrintPutsTheFivePagesOnTheQueue();
}

TEST_F(PreviewProgramTest, PageDownGoesPastADamagedPageFiveToTheLastPage) {
    LocateToolBar();
    const std::string damaged = run.File("damaged-five.pvx");
    DamagePage(folder->File("seven.pvx"), damaged, 5);
    ASSERT_TRUE(program->ChooseFile(Tool::LoadReport, damaged));
    ASSERT_TRUE(program->WaitForMark(1, 10s)) << "shown: " << program->ShownMark();
    for (int page = 2; page <= 7; ++page) {
        program->Keys("Next");
        // Page 5 must give exactly one error box, then blank paper with no mark, which reads as 0.
        // The next key must go on to page 6 and not stay or report the error again.
        if (page == 5) {
            XWindowId box = program->WaitForDialog(10s);
            ASSERT_NE(box, 0u) << "no error for page 5";
            EXPECT_NE(session->MessageText(box).find("Metafile is not valid"), std::string::npos);
            session->Keys("Return");
            ASSERT_TRUE(program->WaitForNoDialog(10s)) << "a second box for one key";
            // Blank paper, without a mark.
            std::optional<PaperOnScreen> paper = program->WaitForPaper([](auto&) { return true; }, 10s);
            EXPECT_TRUE(paper);
            EXPECT_EQ(program->ShownMark(), 0);
            continue;
        }
        EXPECT_TRUE(program->WaitForMark(page, 10s)) << "page " << page << ", shown: " << program->ShownMark();
    }
}

TEST_F(PreviewProgramTest, AtZoomToFitALandscapeReportLoadedAfterAPortraitOneShowsOnLandscapePaper) {
    LoadFivePages();
    program->Press(Tool::ZoomFit);
    // The upright paper is awaited first, so the wide paper found later can only come from the
    // second report.
    ASSERT_TRUE(program->WaitForPaper([](auto& p) { return p.Whole && p.Height > p.Width; }, 10s));
    ASSERT_TRUE(program->ChooseFile(Tool::LoadReport, folder->File("landscape.pvx")));
    std::optional<PaperOnScreen> paper = program->WaitForPaper([](auto& p) { return p.Whole && p.Width > p.Height; }, 10s);
    ASSERT_TRUE(paper) << "the paper did not turn";
    EXPECT_NEAR(static_cast<double>(paper->Width) / paper->Height, 1123.0 / 794.0, 0.02);
}

namespace {

// The text of each page of a PDF, from one run of the converter: its pages
// stand apart at form feeds.
std::vector<std::string> PdfPageTexts(const std::string& pdf) {
    std::string text = CommandOutput("pdftotext '" + pdf + "' - 2>/dev/null");
    // Starts with one empty page and opens another at each form feed. The converter also ends the
    // last page with one, so "A\fB\f" gives A, B and an empty rest, which is dropped. No output at
    // all gives an empty list.
    std::vector<std::string> pages(1);
    for (char c : text) {
        if (c == '\f')
            pages.emplace_back();
        else
            pages.back() += c;
    }
    if (pages.back().empty()) pages.pop_back();
    return pages;
}

}  // namespace

TEST_F(PreviewProgramTest, SigtermDuringAPrintSendsThePagesDrawnSoFarAndEndsTheProgram) {
    if (queue.Name.empty()) GTEST_SKIP() << CupsQueue::Absence();
    CupsQueueTurn turn(queue);
    std::filesystem::remove(queue.OutputFile);
    LoadPages(folder->File("four-hundred.pvx"));
    program->Press(Tool::Print);
    // The job's sheets are drawn into a file of the temporary folder.
    ASSERT_TRUE(WaitFor(10s, [&] {
        for (const std::string& name : program->TemporaryFiles())
            if (name.rfind("pagivex-job", 0) == 0) return true;
        return false;
    }));
    program->Process().Signal(SIGTERM);
    ExpectEndsWithCodeZeroAndNoPageFile();
    ASSERT_TRUE(queue.WaitForOutput()) << queue.LogTail();
    const int sheets = PdfPageCount(queue.OutputFile);
    // At least one sheet shows that the job was sent and not thrown away; fewer than 400 shows
    // that it stopped early.
    EXPECT_GE(sheets, 1);
    EXPECT_LT(sheets, 400) << "the job did not stop";
    // Every sheet sent is a page drawn, the last one too.
    std::vector<std::string> texts = PdfPageTexts(queue.OutputFile);
    ASSERT_EQ(texts.size(), static_cast<size_t>(sheets));
    // The line break after the number matters: without it "Page 1" would also be found in the text
    // of page 10 or page 100.
    for (int page = 1; page <= sheets; ++page)
        EXPECT_NE(texts[page - 1].find("Page " + std::to_string(page) + "\n"), std::string::npos)
            << page << " of " << sheets << ": " << texts[page - 1];
}

TEST_F(PreviewProgramTest, EscRightAfterPrintOfFourHundredPagesPrintsThemAllAndThenEndsTheProgram) {
    if (queue.Name.empty()) GTEST_SKIP() << CupsQueue::Absence();
    CupsQueueTurn turn(queue);
    std::filesystem::remove(queue.OutputFile);
    LoadPages(folder->File("four-hundred.pvx"));
    program->Press(Tool::Print);
    // Escape is sent without waiting for the job to start, so the request to close arrives while
    // the pages still have to be printed.
    program->Keys("Escape");
    // The limit is far longer than in the other closing tests because the program ends only after
    // all 400 pages have been printed.
    EXPECT_EQ(program->Process().WaitForExit(120s), 0) << program->LogTail();
    EXPECT_EQ(program->TemporaryFiles(), std::vector<std::string>{});
    ASSERT_TRUE(queue.WaitForOutput()) << queue.LogTail();
    ASSERT_EQ(PdfPageCount(queue.OutputFile), 400);
    // One run of the converter reads all the pages, where asking for the text page by page would
    // start it 400 times.
    std::vector<std::string> pages = PdfPageTexts(queue.OutputFile);
    ASSERT_EQ(pages.size(), 400u);
    for (int page = 1; page <= 400; ++page) {
        const std::string& shown = pages[page - 1];
        EXPECT_NE(shown.find("Page " + std::to_string(page) + "\n"), std::string::npos) << page << ": " << shown;
    }
}
