// Loading, saving and printing the pages the report printer holds as a whole.
#include "printing/PvPrinter.h"

#include <algorithm>
#include <optional>

#include "pages/PvPageList.h"
#include "pages/PvStream.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/Canvas.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/Printer.h"
#include "platform/classlib/StringTable.h"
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

// Page 1's size in units of 4 mm at the device scale, when a record of it
// is found; its read errors pass.
struct PageUnits {
    int32_t Width = 0;
    int32_t Length = 0;
};

std::optional<PageUnits> MeasureFirstPage(TPvPageList& store, long double scale) {
    if (store.StoredPages < 1) return std::nullopt;
    std::unique_ptr<TMetafile> page = store.ReadPage(1);
    if (!page) return std::nullopt;
    return PageUnits{FourMillimetreUnits(static_cast<long double>(page->Width()) / scale),
                     FourMillimetreUnits(static_cast<long double>(page->Height()) / scale)};
}

}  // namespace

// The new file is opened and its first page read before anything held goes,
// so that a file that fails leaves the report shown, printed and saved as
// it was. A job prints the pages of the file it began with, so no other
// file is taken while one prints.
void TPvPrinter::LoadReportFile(const std::string& FileName) {
    if (PrintingStoredPages()) throw EPrinter(ClassLibText::PrintingError);
    auto store = std::make_unique<TPvPageList>();
    store->OpenReportFile(FileName);
    const std::optional<PageUnits> firstPage = MeasureFirstPage(*store, ScreenScale());
    if (RunStatus != StatusIdle) DiscardPages();
    PageStore = std::move(store);
    PageTotal = PageStore->StoredPages;
    SetScreenScale();
    if (firstPage) RecognizePaper(firstPage->Width, firstPage->Length);
    PageStream = PageStore->PageStream;
    RunStatus = StatusFinished;
    PrintSetupHook = nullptr;
    ExportHook = nullptr;
    LoadedFromFile = true;
}

void TPvPrinter::RecognizePaper(int32_t width, int32_t length) {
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
    // Made first, so that it goes last: a close of the preview deferred
    // while the job ran is passed on there, and the report may release
    // this printer while it handles it.
    struct UnderWay {
        TPvPrinter& printer;
        std::shared_ptr<bool> alive;
        ~UnderWay() {
            if (!*alive || --printer.storedPrints_ > 0 || !printer.closeDeferred_) return;
            printer.closeDeferred_ = false;
            printer.NotifyPreviewClosed();
        }
    } underWay{*this, alive_};
    ++storedPrints_;
    const int64_t job = ++storedPrintJob_;
    std::exception_ptr pageError;
    try {
        DeviceSettings->WriteToDevice();
        pageError = PrintPageRange(underWay.alive, job);
    } catch (...) {
        if (*underWay.alive) EndStoredJob(job);
        throw;
    }
    // A printer that went meanwhile took its job with it; nothing of it,
    // not even a member call, is touched then.
    if (*underWay.alive) EndStoredJob(job);
    // The pages that could be printed are with the spooler by now.
    if (pageError) std::rethrow_exception(pageError);
}

// The sheets drawn go to the spooler on every way out of the print; a job
// that printing again took over is not this print's to end.
void TPvPrinter::EndStoredJob(int64_t job) {
    if (storedPrintJob_ == job && DevicePrinter->Printing()) DevicePrinter->EndDoc();
}

// The range's numbers are counted wider than a page number, so that the
// step past a range that ends at the largest page number cannot overflow;
// it ends at the last page the file holds, whatever its header counts.
// Each sheet is begun only for a page that was fetched: a page that cannot
// be read gets none and the pages after it still print, and no sheet is
// ever left blank. Gives the error of the first page that could not be read.
std::exception_ptr TPvPrinter::PrintPageRange(const std::shared_ptr<bool>& alive, int64_t job) {
    const int64_t first = FirstPrintPage > 0 ? FirstPrintPage : 1;
    const int64_t last = std::min<int64_t>(LastPrintPage > 0 ? LastPrintPage : PageTotal, PageStore->LastPageHeld());
    TPrinter* printer = DevicePrinter.get();
    std::exception_ptr pageError;
    for (int64_t i = first; i <= last; ++i) {
        Application->ProcessMessages();
        // What ran meanwhile may have released this printer or taken its
        // job (printing again): stop without touching anything of it. The
        // application ending stops the job with the sheets drawn so far.
        if (!*alive || storedPrintJob_ != job || Application->Terminated) break;
        std::unique_ptr<TMetafile> page;
        try {
            page = FetchPage(static_cast<int32_t>(i));
        } catch (const std::exception&) {
            if (!pageError) pageError = std::current_exception();
        }
        if (!page) continue;
        if (printer->Printing())
            printer->NewPage();
        else
            printer->BeginDoc();
        HDC dc = printer->Handle();
        printer->Canvas()->StretchDraw(Rect(0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)), *page);
        if (CancelRequested) {
            printer->Abort();
            break;
        }
    }
    return pageError;
}
