// Loading, saving and printing the pages the report printer holds as a whole.
#include "printing/PvPrinter.h"

#include "pages/PvPageList.h"
#include "pages/PvStream.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/Canvas.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/WinControl.h"
#include "platform/winapi/DeviceContext.h"
#include "platform/winapi/Messages.h"
#include "printing/PrinterSettings.h"
#include "printing/PvMessages.h"

namespace {

// Page sizes are compared in whole units of 4 mm.
int32_t FourMillimetreUnits(long double tenthsOfMillimetre) {
    return static_cast<int32_t>(tenthsOfMillimetre / 40.0L);
}

// Whether FetchPage would find a record for page n; cheap, as it loads
// nothing, and it leaves the page stream at that record for the fetch.
bool HoldsStoredPage(TPvPrinter& printer, int32_t n) {
    const bool holdsPages = printer.RunStatus == StatusRunning || printer.RunStatus == StatusFinished;
    return holdsPages && n >= 1 && n <= printer.PageTotal && printer.PageStore->HoldsPage(n);
}

}  // namespace

void TPvPrinter::LoadReportFile(const std::string& FileName) {
    if (RunStatus != StatusIdle) DiscardPages();
    PageStore.reset();
    PageStore = std::make_unique<TPvPageList>();
    PageStore->OpenReportFile(FileName);
    PageTotal = PageStore->StoredPages;
    SetScreenScale();
    if (PageTotal > 0) RecognizePaper();
    PageStream = PageStore->PageStream;
    RunStatus = StatusFinished;
    PrintSetupHook = nullptr;
    ExportHook = nullptr;
    LoadedFromFile = true;
}

void TPvPrinter::RecognizePaper() {
    // The printer is still idle here, where FetchPage refuses every page.
    int32_t width = 0;
    int32_t length = 0;
    {
        std::unique_ptr<TMetafile> page = PageStore->ReadPage(1);
        if (!page) return;
        width = FourMillimetreUnits(static_cast<long double>(page->Width()) / DeviceScaleX);
        length = FourMillimetreUnits(static_cast<long double>(page->Height()) / DeviceScaleX);
    }
    // No early exit: every success applies its pair of settings, so the
    // last one that the printer takes decides.
    for (int format = Letter; format <= ESheet; ++format) {
        auto paper = static_cast<TPvPaperSize>(format);
        int32_t tableWidth = static_cast<int32_t>(PaperDimensions[paper].Width / 4.0L);
        int32_t tableLength = static_cast<int32_t>(PaperDimensions[paper].Length / 4.0L);
        if (width == tableWidth && length == tableLength) {
            SetPaperFormat(paper);
            SetPaperOrientation(poPortrait);
        }
        if (length == tableWidth && width == tableLength) {
            SetPaperFormat(paper);
            SetPaperOrientation(poLandscape);
        }
    }
}

void TPvPrinter::SaveReportFile(const std::string& FileName) {
    if (RunStatus != StatusFinished || !PageStream) return;
    // The page store leaves an existing file as it was unless the whole report reaches it.
    PageStore->CopyToFile(FileName);
}

void TPvPrinter::ExportWithFilter(TReportExportFilter* Filter) {
    if (ExportHook) ExportHook(Filter);
}

void TPvPrinter::ShowPrinterSetup(TObject* Sender) {
    if (PrintSetupHook) PrintSetupHook(Sender);
}

void TPvPrinter::PrintStoredPages() {
    if (ReportWindow && !LoadedFromFile) {
        PostMessageA(ReportWindow->Handle(), PrintRequestMessage, 0, 0);
        return;
    }
    if (RunStatus != StatusFinished || !HasPrinters) return;
    DevicePrinter->Title = DocumentTitle;
    if (DevicePrinter->Printing()) DevicePrinter->Abort();
    std::shared_ptr<bool> alive = alive_;
    try {
        DeviceSettings->WriteToDevice();
        DevicePrinter->BeginDoc();
        PrintPageRange(alive);
    } catch (...) {
        // The sheets drawn so far still go to the spooler; a printer that
        // went away meanwhile took its job with it.
        if (*alive && DevicePrinter->Printing()) DevicePrinter->EndDoc();
        throw;
    }
    if (*alive && DevicePrinter->Printing()) DevicePrinter->EndDoc();
}

// The range's numbers are counted wider than a page number, so that the
// step past a range that ends at the largest page number cannot overflow.
// A header can count pages that its file does not hold: the first number of
// the range that the page store has no page for ends the job with the
// sheets drawn so far, and a new sheet is started only for a page that is
// there, so that none is left blank at the end.
void TPvPrinter::PrintPageRange(const std::shared_ptr<bool>& alive) {
    const int64_t first = FirstPrintPage > 0 ? FirstPrintPage : 1;
    const int64_t last = LastPrintPage > 0 ? LastPrintPage : PageTotal;
    TPrinter* printer = DevicePrinter.get();
    for (int64_t i = first; i <= last; ++i) {
        Application->ProcessMessages();
        // What ran meanwhile may have released this printer (the preview
        // closed) or taken its job (printing again): stop without touching
        // anything of it.
        if (!*alive || !printer->Printing()) return;
        {
            std::unique_ptr<TMetafile> page = FetchPage(static_cast<int32_t>(i));
            if (!page) return;
            HDC dc = printer->Handle();
            printer->Canvas()->StretchDraw(Rect(0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)), *page);
        }
        if (i < last && i < PageTotal && HoldsStoredPage(*this, static_cast<int32_t>(i + 1))) printer->NewPage();
        if (CancelRequested) {
            printer->Abort();
            return;
        }
    }
}
