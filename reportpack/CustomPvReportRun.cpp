#include <cmath>

#include "printing/PvPrinter.h"
#include "reportpack/CustomPvReport.h"

namespace {

// Marks the report as running for as long as the run lasts, also when it
// fails, so that a failed run never blocks the next one.
class RunningMark {
public:
    explicit RunningMark(bool& running) : running_(running) { running_ = true; }
    ~RunningMark() { running_ = false; }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    bool& running_;
};

int32_t WholeTenths(long double length) { return static_cast<int32_t>(std::nearbyintl(length)); }

}  // namespace

void TCustomPvReport::RunReport() {
    if (running_ || !printer_) return;
    RunningMark running(running_);
    cancelled_ = false;
    TPvPrinter& printer = *printer_;
    HandOverSettings(printer);
    printer.DocumentTitle = ReportTitle;
    printer.SetPageCompression(Options.contains(Compression));
    try {
        printer.BeginDocument();
        PrintBands(printer);
    } catch (...) {
        EndRun(printer);
        throw;
    }
    EndRun(printer);
}

// The order matters: choosing the printer reads its settings afresh, and
// the sheet size is taken only once the format reads Custom.
void TCustomPvReport::HandOverSettings(TPvPrinter& printer) {
    printer.SelectPrinter(PrinterSettings->PrinterNumber);
    printer.SetPaperFormat(Page.PaperSize);
    if (printer.PaperFormat() == Custom) {
        printer.SetSheetWidth(WholeTenths(Page.Width));
        printer.SetSheetLength(WholeTenths(Page.Length));
    }
    printer.SetPaperOrientation(Page.Orientation);
    printer.SetCopyCount(PrinterSettings->Copies);
    printer.SetPaperBin(PrinterSettings->OutputBin);
    printer.FirstPrintPage = PrinterSettings->FirstPage;
    printer.LastPrintPage = PrinterSettings->LastPage;
}

void TCustomPvReport::EndRun(TPvPrinter& printer) {
    if (cancelled_ || exporting_)
        printer.AbortDocument();
    else
        printer.EndDocument();
}
