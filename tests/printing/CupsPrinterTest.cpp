// The printer object on the CUPS driver, against the private scheduler that
// tests/support/services/cups.sh starts for the test run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "platform/classlib/Canvas.h"
#include "platform/classlib/PrintDriver.h"
#include "platform/classlib/Printer.h"
#include "printing/PrinterSettings.h"
#include "tests/support/CupsQueue.h"

namespace {

// A word and its box, in the PDF's points; tests compare the two sides to tell upright text from
// turned text.
struct Word {
    std::string Text;
    double Width;
    double Height;
};

// The words of a PDF in page order, with the size of their boxes.
std::vector<Word> WordsOf(const std::string& pdf) {
    std::vector<Word> words;
    // Error output is dropped, so a failed conversion gives no words, and the callers' checks on
    // the number of words catch it.
    std::string boxes = CommandOutput("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    // Groups 1 to 4 are the left, top, right and bottom edges and group 5 is the text, so the
    // width is group 3 less group 1 and the height group 4 less group 2.
    std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        words.push_back({m[5], std::stod(m[3]) - std::stod(m[1]), std::stod(m[4]) - std::stod(m[2])});
    }
    return words;
}

class CupsPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a queue in the environment the test is skipped here, before the driver is
        // changed or a turn is taken.
        if (queue.Name.empty()) GTEST_SKIP() << CupsQueue::Absence();
        SetPrintDriver(nullptr);  // the CUPS driver
        turn = std::make_unique<CupsQueueTurn>(queue);
    }

    // Prints one word on each of two sheets, so that the order of the words in the output gives
    // the order of the sheets. The font height is set again after NewPage and does not rely on
    // carrying over.
    void PrintTwoSheets(TPrinter& printer) {
        printer.Title = "Two sheets";
        printer.BeginDoc();
        printer.Canvas()->Font.Height = 100;
        printer.Canvas()->TextOut(100, 100, "Alpha");
        printer.NewPage();
        printer.Canvas()->Font.Height = 100;
        printer.Canvas()->TextOut(100, 100, "Omega");
        printer.EndDoc();
    }

    // Must be declared before output, which refers to a field of it, and before turn, which is
    // built from it and has to be released first.
    CupsQueue queue = CupsQueue::FromEnvironment();
    const std::string& output = queue.OutputFile;
    // Tests in other processes print on the same queue meanwhile.
    std::unique_ptr<CupsQueueTurn> turn;
};

TEST_F(CupsPrinterTest, TheQueueIsListedAndIsTheDefault) {
    TPrinter printer;
    const std::vector<std::string>& names = printer.Printers();
    auto found = std::find(names.begin(), names.end(), queue.Name);
    // Must hold before the index is worked out below, since a position at the end of the list
    // names no printer.
    ASSERT_NE(found, names.end()) << "the toolkit lists " << names.size()
                                  << " printers: is its CUPS print support plugin installed?";
    EXPECT_EQ(printer.PrinterIndex(), found - names.begin());
}

TEST_F(CupsPrinterTest, ReadsResolutionPaperSheetAndPaperList) {
    TPrinter printer;
    TPrinterSettings settings;
    settings.SetPrinterObject(&printer);
    EXPECT_STREQ(settings.DeviceName.data(), queue.Name.c_str());
    EXPECT_EQ(settings.ResolutionX, 600);
    EXPECT_EQ(settings.ResolutionY, 600);
    EXPECT_EQ(settings.PaperFormat, A4);
    // Sheet sizes are in tenths of a millimetre, so A4's 210 by 297 mm reads 2100 by 2970.
    EXPECT_EQ(settings.StoredSheetWidth, 2100);
    EXPECT_EQ(settings.StoredSheetLength, 2970);
    // The queue's printable area starts 18 points in: 150 pixels, 63.5 tenths.
    EXPECT_EQ(settings.UnprintableLeft, 64);
    EXPECT_EQ(settings.UnprintableTop, 64);
    for (TPvPaperSize format : {A4, Letter, A5, Custom}) EXPECT_TRUE(settings.SupportsPaperFormat[format]) << int(format);
    for (TPvPaperSize format : {Legal, A3, LetterSmall}) EXPECT_FALSE(settings.SupportsPaperFormat[format]) << int(format);
    EXPECT_TRUE(settings.DriverSupports(DM_COPIES | DM_ORIENTATION | DM_PAPERSIZE));
    // The A4 width is 2100 / 254 * 600 = 4960.6 pixels, taken as 4961, less 150 on either side.
    // The tolerance of 1 allows for rounding.
    EXPECT_NEAR(printer.PageWidth(), 4961 - 300, 1);
    EXPECT_NEAR(printer.PageHeight(), 7016 - 300, 1);
}

TEST_F(CupsPrinterTest, JobsComeOutAsPdfInTheOrientationAndWithTheCopiesAsked) {
    TPrinter printer;
    TPrinterSettings settings;
    settings.SetPrinterObject(&printer);

    // Removes an earlier job's file, which the wait below could otherwise take for this job's
    // output.
    std::filesystem::remove(output);
    settings.WriteToDevice();
    PrintTwoSheets(printer);
    ASSERT_TRUE(queue.WaitForOutput()) << queue.LogTail();
    EXPECT_EQ(PdfPageCount(output), 2);
    std::vector<Word> words = WordsOf(output);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].Text, "Alpha");
    EXPECT_EQ(words[1].Text, "Omega");
    EXPECT_GT(words[0].Width, words[0].Height);  // upright on the sheet

    // Landscape pages are turned onto the portrait A4 sheet; each copy
    // repeats the job's sheets in order.
    std::filesystem::remove(output);
    settings.SetPaperOrientation(poLandscape);
    settings.SetCopyCount(2);
    settings.WriteToDevice();
    PrintTwoSheets(printer);
    ASSERT_TRUE(queue.WaitForOutput()) << queue.LogTail();
    // Two sheets in two copies make four pages. The words checked below must run Alpha, Omega,
    // Alpha, Omega, and not both Alphas first.
    EXPECT_EQ(PdfPageCount(output), 4);
    words = WordsOf(output);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0].Text + words[1].Text + words[2].Text + words[3].Text, "AlphaOmegaAlphaOmega");
    // The text is turned with its page, so the box of a word is now taller than it is wide.
    EXPECT_GT(words[0].Height, words[0].Width);
    EXPECT_NE(CommandOutput("pdfinfo '" + output + "'").find("A4"), std::string::npos);
}

TEST_F(CupsPrinterTest, AnAbortedJobPrintsNothing) {
    TPrinter printer;
    printer.SetPrinterIndex(-1);
    const std::string jobs = "lpstat -h " + queue.Server + " -o " + queue.Name + " 2>/dev/null";
    const std::string completed = "lpstat -h " + queue.Server + " -W completed -o " + queue.Name + " 2>/dev/null";
    // The queue may already have finished jobs from other tests, so the list is compared with this
    // copy and not with an empty one.
    std::string before = CommandOutput(completed);
    printer.BeginDoc();
    printer.Canvas()->TextOut(100, 100, "Never");
    // Ends the first sheet, so the abort has to discard a finished page as well as the one just
    // begun.
    printer.NewPage();
    printer.Abort();
    // Gives the scheduler time to list a job that got through; checking at once could pass too
    // early.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(CommandOutput(jobs), "");
    EXPECT_EQ(CommandOutput(completed), before);
}

}  // namespace
