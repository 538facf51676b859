/*
 * Drives a printer through a report, writes report files and gives a test its own folder. RunPages
 * goes through the printer's document calls, while WriteReportFile needs no printer: it records
 * one metafile per page and adds each to a page list.
 */
#include "tests/support/ReportRun.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "pages/PvPageList.h"
#include "pages/PvStream.h"
#include "platform/classlib/Canvas.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/MetafileCanvas.h"
#include "printing/PvPrinter.h"

void RunPages(TPvPrinter& printer, int pages, const std::function<void(TCanvas&, int page)>& draw) {
    printer.BeginDocument();
    for (int page = 1; page <= pages; ++page) {
        printer.NewPage();
        if (draw)
            draw(*printer.PageCanvas, page);
        else
            printer.PageCanvas->TextOut(printer.ToDeviceX(200), printer.ToDeviceY(200), "Page " + std::to_string(page));
    }
    printer.EndDocument();
}

void WriteReportFile(const std::string& fileName, int pages, int width, int height, bool coded) {
    TPvPageList list;
    list.CompressPages = coded;
    list.PageStream = TPvStream::CreateInMemory(100000).release();
    for (int page = 1; page <= pages; ++page) {
        TMetafile metafile;
        metafile.SetWidth(width);
        metafile.SetHeight(height);
        {
            // The inner block destroys the canvas before the page is added, since a metafile
            // canvas hands its recording over when it is destroyed.
            TMetafileCanvas canvas(&metafile, 0);
            canvas.TextOut(10, 10, "Page " + std::to_string(page));
        }
        list.AddPage(metafile);
    }
    list.Finish();
    list.CopyToFile(fileName);
}

ScratchFolder::ScratchFolder() {
    static std::atomic<int> counter{0};
    // The process id keeps test processes running side by side apart, the counter the folders
    // within one process.
    path_ = (std::filesystem::temp_directory_path() /
             ("pvtest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                .string();
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    // With an error_code a failed removal does not throw, which in a destructor would end the
    // program.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}
