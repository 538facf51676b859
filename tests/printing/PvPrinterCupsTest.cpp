// The report printer on the private CUPS queue: printed runs and stored
// pages come out of the scheduler as PDF sheets that carry the pages' text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "platform/classlib/Bitmap.h"
#include "platform/classlib/Canvas.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/PrintDriver.h"
#include "printing/PvPrinter.h"
#include "tests/support/CupsQueue.h"
#include "tests/support/ReportRun.h"

namespace {

// Which pixels of a picture are ink (dark), at 96 pixels per inch.
struct Ink {
    int Width = 0;
    int Height = 0;
    std::vector<bool> Dark;
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height && Dark[y * Width + x]; }
};

// One sheet of a PDF as poppler rasterises it.
Ink SheetInk(const std::string& pdf, int page, const std::string& scratch) {
    std::string n = std::to_string(page);
    CommandOutput("pdftoppm -gray -r 96 -singlefile -f " + n + " -l " + n + " '" + pdf + "' '" + scratch + "'");
    std::ifstream in(scratch + ".pgm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Ink ink;
    in >> magic >> ink.Width >> ink.Height >> maxValue;
    in.get();
    if (magic != "P5" || maxValue != 255 || ink.Width <= 0 || ink.Height <= 0) return {};
    std::vector<char> gray(static_cast<size_t>(ink.Width) * ink.Height);
    in.read(gray.data(), static_cast<std::streamsize>(gray.size()));
    for (char value : gray) ink.Dark.push_back(static_cast<unsigned char>(value) < 128);
    return ink;
}

// A stored page drawn as the queue's A4 sheet should show it: stretched
// over the printable area, which starts 18 points in from each edge.
Ink ExpectedSheetInk(const TMetafile& page) {
    TBitmap sheet;
    sheet.SetSize(794, 1123);
    sheet.Canvas()->StretchDraw(Rect(24, 24, 24 + 746, 24 + 1075), page);
    Ink ink{794, 1123, {}};
    for (int y = 0; y < ink.Height; ++y)
        for (int x = 0; x < ink.Width; ++x) ink.Dark.push_back((sheet.Pixel(x, y) & 0xFF) < 128);
    return ink;
}

// The share of the ink of either picture that has no ink of the other
// within a pixel: 0 for the same drawing, whatever the rasteriser's edges.
double InkMismatch(const Ink& a, const Ink& b) {
    auto unmatched = [](const Ink& from, const Ink& in, int& total) {
        int count = 0;
        for (int y = 0; y < from.Height; ++y)
            for (int x = 0; x < from.Width; ++x) {
                if (!from.At(x, y)) continue;
                ++total;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) near = in.At(x + dx, y + dy);
                count += !near;
            }
        return count;
    };
    int total = 0;
    int count = unmatched(a, b, total) + unmatched(b, a, total);
    return total ? static_cast<double>(count) / total : 1.0;
}

class PvPrinterCupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (queue.Name.empty()) GTEST_SKIP() << CupsQueue::Absence();
        SetPrintDriver(nullptr);  // the CUPS driver
        turn = std::make_unique<CupsQueueTurn>(queue);
        std::filesystem::remove(queue.OutputFile);
    }

    // Each page says which it is, 10 mm high, 20 mm in from the page's
    // corner, placed the way a report places it.
    static void DrawPageNumber(TPvPrinter& printer, TCanvas& canvas, int page) {
        canvas.Font.Height = printer.ToDeviceHeight(100);
        canvas.TextOut(printer.ToDeviceX(200), printer.ToDeviceY(200), "Page " + std::to_string(page));
    }

    // Runs five pages into the printer, each with its number.
    static void RunFivePages(TPvPrinter& printer) {
        RunPages(printer, 5, [&printer](TCanvas& canvas, int page) { DrawPageNumber(printer, canvas, page); });
    }

    void ExpectPagesTwoAndThreeOnTwoSheets() {
        ASSERT_TRUE(queue.WaitForOutput()) << queue.LogTail();
        ASSERT_EQ(PdfPageCount(queue.OutputFile), 2);
        std::string first = PdfPageText(queue.OutputFile, 1);
        std::string second = PdfPageText(queue.OutputFile, 2);
        EXPECT_NE(first.find("Page 2"), std::string::npos) << first;
        EXPECT_NE(second.find("Page 3"), std::string::npos) << second;
        for (const char* other : {"Page 1", "Page 4", "Page 5"})
            EXPECT_EQ((first + second).find(other), std::string::npos) << other;
    }

    CupsQueue queue = CupsQueue::FromEnvironment();
    std::unique_ptr<CupsQueueTurn> turn;
};

}  // namespace

TEST_F(PvPrinterCupsTest, APrintedRunOfFivePagesWithTheRangeTwoToThreeGivesTwoSheets) {
    TPvPrinter printer;
    ASSERT_TRUE(printer.HasPrinters);
    printer.DocumentTitle = "Printed run";
    printer.SetOutputTarget(ToPrinter);
    printer.FirstPrintPage = 2;
    printer.LastPrintPage = 3;
    RunFivePages(printer);
    ExpectPagesTwoAndThreeOnTwoSheets();
}

TEST_F(PvPrinterCupsTest, StoredPagesLoadedFromAReportFilePrintTheirRangeWithTheRecordedText) {
    ScratchFolder folder;
    std::string file = folder.File("five.pvx");
    {
        TPvPrinter recorder;
        RunFivePages(recorder);
        recorder.SaveReportFile(file);
    }
    TPvPrinter printer;
    printer.LoadReportFile(file);
    ASSERT_EQ(printer.PageTotal, 5);
    printer.DocumentTitle = "Stored pages";
    printer.FirstPrintPage = 2;
    printer.LastPrintPage = 3;
    printer.PrintStoredPages();
    ExpectPagesTwoAndThreeOnTwoSheets();
    // Each sheet carries the whole drawing of its page, stretched over the
    // printable area: its ink matches the recorded page drawn on the same
    // area, and not the other page's.
    std::unique_ptr<TMetafile> two = printer.FetchPage(2);
    std::unique_ptr<TMetafile> three = printer.FetchPage(3);
    ASSERT_TRUE(two && three);
    Ink expectedTwo = ExpectedSheetInk(*two);
    Ink expectedThree = ExpectedSheetInk(*three);
    Ink first = SheetInk(queue.OutputFile, 1, folder.File("sheet1"));
    Ink second = SheetInk(queue.OutputFile, 2, folder.File("sheet2"));
    EXPECT_LT(InkMismatch(first, expectedTwo), 0.005);
    EXPECT_LT(InkMismatch(second, expectedThree), 0.005);
    EXPECT_GT(InkMismatch(first, expectedThree), 0.01);
    EXPECT_GT(InkMismatch(second, expectedTwo), 0.01);
}

// The paper source and the sides of a printed run reach the scheduler's
// job: the source as the report chose it, the sides as the queue's default
// was read (a queue set to long-edge duplex keeps its long edge).
TEST_F(PvPrinterCupsTest, APrintedRunsPaperSourceAndSidesReachTheJob) {
    struct Case {
        bool DuplexQueue;
        TPvBin Bin;
        const char* Source;
        const char* Sides;
    };
    for (const Case& c :
         {Case{false, Lower, "bottom", "one-sided"}, Case{true, Upper, "top", "two-sided-long-edge"}}) {
        CupsQueue target = c.DuplexQueue ? CupsQueue::DuplexFromEnvironment() : queue;
        ASSERT_FALSE(target.Name.empty()) << CupsQueue::Absence();
        std::filesystem::remove(target.OutputFile);
        TPvPrinter printer;
        const std::vector<std::string>& names = printer.DevicePrinter->Printers();
        auto found = std::find(names.begin(), names.end(), target.Name);
        ASSERT_NE(found, names.end()) << target.Name;
        printer.SelectPrinter(static_cast<int32_t>(found - names.begin()));
        printer.SetPaperBin(c.Bin);
        printer.SetOutputTarget(ToPrinter);
        RunPages(printer, 1);
        ASSERT_TRUE(target.WaitForOutput()) << target.LogTail();
        std::map<std::string, std::string> job = target.LastJobAttributes({"media-source", "sides", "media"});
        EXPECT_EQ(job["media-source"], c.Source) << target.Name;
        EXPECT_EQ(job["sides"], c.Sides) << target.Name;
        EXPECT_EQ(job["media"], "A4") << target.Name;
    }
}

TEST_F(PvPrinterCupsTest, AFileOfThreePagesWhoseHeaderCountsEightPrintsThreeSheets) {
    ScratchFolder folder;
    std::string file = folder.File("three.pvx");
    WriteReportFile(file, 3, 794, 1123);
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        const int32_t announced = 8;
        f.seekp(8);
        f.write(reinterpret_cast<const char*>(&announced), sizeof announced);
    }
    TPvPrinter printer;
    printer.LoadReportFile(file);
    ASSERT_EQ(printer.PageTotal, 8);
    printer.DocumentTitle = "Three of eight";
    printer.PrintStoredPages();
    ASSERT_TRUE(queue.WaitForOutput()) << queue.LogTail();
    ASSERT_EQ(PdfPageCount(queue.OutputFile), 3);
    for (int page = 1; page <= 3; ++page) {
        std::string text = PdfPageText(queue.OutputFile, page);
        EXPECT_NE(text.find("Page " + std::to_string(page)), std::string::npos) << page << ": " << text;
    }
}

namespace {

// Jobs the scheduler holds for the queue, finished or not.
size_t JobCount(const CupsQueue& queue) {
    std::string listed = CommandOutput("lpstat -h " + queue.Server + " -W all -o " + queue.Name + " 2>/dev/null");
    return static_cast<size_t>(std::count(listed.begin(), listed.end(), '\n'));
}

}  // namespace

TEST_F(PvPrinterCupsTest, ADamagedPageInTheMiddleIsLeftOutAndEverySoundPageIsPrintedWithItsText) {
    ScratchFolder folder;
    std::string file = folder.File("five.pvx");
    {
        TPvPrinter recorder;
        RunFivePages(recorder);
        recorder.SaveReportFile(file);
    }
    {
        // Page 3's image loses its header record type.
        std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
        int32_t next = 128;
        for (int record = 1; record < 3; ++record) {
            bytes.seekg(next + 4);
            bytes.read(reinterpret_cast<char*>(&next), 4);
        }
        bytes.seekp(next + 8);
        bytes.write("\x7f\x7f\x7f\x7f", 4);
    }
    TPvPrinter printer;
    printer.LoadReportFile(file);
    printer.DocumentTitle = "Damaged page";
    EXPECT_THROW(printer.PrintStoredPages(), std::exception);
    ASSERT_TRUE(queue.WaitForOutput()) << queue.LogTail();
    ASSERT_EQ(PdfPageCount(queue.OutputFile), 4);
    const int expected[] = {1, 2, 4, 5};
    for (int sheet = 1; sheet <= 4; ++sheet) {
        std::string text = PdfPageText(queue.OutputFile, sheet);
        EXPECT_NE(text.find("Page " + std::to_string(expected[sheet - 1])), std::string::npos) << sheet << ": " << text;
    }
}

TEST_F(PvPrinterCupsTest, ALoadedReportWithoutPagesPrintsNoJob) {
    ScratchFolder folder;
    std::string file = folder.File("empty.pvx");
    WriteReportFile(file, 0, 794, 1123);
    TPvPrinter printer;
    printer.LoadReportFile(file);
    const size_t before = JobCount(queue);
    printer.PrintStoredPages();
    EXPECT_EQ(JobCount(queue), before);
    EXPECT_FALSE(std::filesystem::exists(queue.OutputFile));
}
