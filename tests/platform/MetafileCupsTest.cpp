// A foreign page printed on the private CUPS queue: the player draws its
// text as text, so the printed PDF still carries it.
#include <gtest/gtest.h>
#include <uemf.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/classlib/Canvas.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/PrintDriver.h"
#include "platform/classlib/Printer.h"
#include "tests/support/CupsQueue.h"
#include "tests/support/EmfBuilder.h"

namespace {

// A page as another system records one: mapped in hundredths of a
// millimetre with the y axis up, a Windows face, a turned label, and each
// character at the advance the recording measured (the face's own, 0.6 em).
std::vector<uint8_t> ForeignPage() {
    EmfBuilder page(794, 1123);
    page.Add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC)).Add(U_EMRSETWINDOWEXTEX_set(sizel_set(21000, -29700)));
    page.Add(U_EMRSETWINDOWORGEX_set(point32_set(0, 29700))).Add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(794, 1123)));
    page.Add(U_EMRSETBKMODE_set(U_TRANSPARENT));
    page.Font(-600, "Courier New").Text(2000, 27000, u"Invoice 4711", std::vector<uint32_t>(12, 360));
    page.Font(-400, "Courier New").Text(2000, 25000, u"Total 1,234.50", std::vector<uint32_t>(14, 240));
    page.Font(-400, "Courier New", 900).Text(1000, 5000, u"Turned label", std::vector<uint32_t>(12, 240));
    return page.Finish();
}

}  // namespace

TEST(MetafileCupsTest, PrintedForeignPageKeepsItsText) {
    CupsQueue queue = CupsQueue::FromEnvironment();
    if (queue.Name.empty()) GTEST_SKIP() << CupsQueue::Absence();
    SetPrintDriver(nullptr);  // the CUPS driver
    CupsQueueTurn turn(queue);
    std::remove(queue.OutputFile.c_str());
    TMetafile metafile;
    metafile.SetBytes(ForeignPage());
    TPrinter printer;
    printer.Title = "Foreign page";
    printer.BeginDoc();
    printer.Canvas()->StretchDraw(Rect(0, 0, printer.PageWidth(), printer.PageHeight()), metafile);
    printer.EndDoc();
    ASSERT_TRUE(queue.WaitForOutput()) << queue.LogTail();
    const std::string text = PdfPageText(queue.OutputFile, 1);
    for (const char* expected : {"Invoice 4711", "Total", "1,234.50", "Turned label"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " not in:\n" << text;
}
