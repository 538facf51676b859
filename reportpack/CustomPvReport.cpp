#include "reportpack/CustomPvReport.h"

#include "printing/PvMessages.h"
#include "printing/PvPrinter.h"
#include "printing/ReportExportFilter.h"
#include "reportpack/PvPrintDialog.h"
#include "reportpack/PvProgressForm.h"

namespace {

// Puts a printer in the report's printer reference for one run and the
// previous one back afterwards, also when the run fails.
class PrinterReference {
public:
    PrinterReference(TPvPrinter*& reference, TPvPrinter* printer) : reference_(reference), previous_(reference) {
        reference_ = printer;
    }
    ~PrinterReference() { reference_ = previous_; }
    PrinterReference(const PrinterReference&) = delete;
    PrinterReference& operator=(const PrinterReference&) = delete;

private:
    TPvPrinter*& reference_;
    TPvPrinter* previous_;
};

// Binds an export filter to the report and the printer of its run for as
// long as the run lasts.
class FilterBinding {
public:
    FilterBinding(TReportExportFilter& filter, TObject* report, TPvPrinter* printer) : filter_(filter) {
        filter_.ExportReport = report;
        filter_.ExportPrinter = printer;
        filter_.FilterStarted = true;
    }
    ~FilterBinding() {
        filter_.FilterStarted = false;
        filter_.ExportPrinter = nullptr;
    }
    FilterBinding(const FilterBinding&) = delete;
    FilterBinding& operator=(const FilterBinding&) = delete;

private:
    TReportExportFilter& filter_;
};

class ExportingMark {
public:
    explicit ExportingMark(bool& exporting) : exporting_(exporting) { exporting_ = true; }
    ~ExportingMark() { exporting_ = false; }
    ExportingMark(const ExportingMark&) = delete;
    ExportingMark& operator=(const ExportingMark&) = delete;

private:
    bool& exporting_;
};

}  // namespace

TCustomPvReport::TCustomPvReport(TComponent* owner)
    : TWinControl(owner), PrinterSettings(std::make_unique<TPvReportPrinterSettings>()) {
    // The page starts on the default printer's paper; a report's stored
    // settings replace it.
    {
        TPvPrinter probe;
        Page.PaperSize = probe.PaperFormat();
    }
    SetMessageHandler(PreviewClosedMessage, &TCustomPvReport::WMPreviewClosed);
    SetMessageHandler(PrintRequestMessage, &TCustomPvReport::WMPrintRequest);
}

TCustomPvReport::~TCustomPvReport() {
    // No message reaches the report while its printers go.
    DestroyHandle();
}

void TCustomPvReport::PrintBands(TPvPrinter& /*printer*/) {}

void TCustomPvReport::WMPreviewClosed(TMessage& message) {
    // The window of an earlier preview closed: only its printer goes.
    auto* closed = reinterpret_cast<TPvPrinter*>(message.LParam);
    // A print of stored pages holds its printer until the job is with the
    // spooler; the printer tells again then, and goes on that message.
    if (closed && closed->PrintingStoredPages()) return;
    for (auto earlier = earlierPrinters_.begin(); earlier != earlierPrinters_.end(); ++earlier) {
        if (earlier->get() != closed) continue;
        earlierPrinters_.erase(earlier);
        return;
    }
    if (!running_) {
        ReleasePreviewPrinter();
        return;
    }
    cancelled_ = true;
    printer_->RequestCancel();
}

void TCustomPvReport::ReleasePreviewPrinter() {
    if (printer_ == previewPrinter_.get()) printer_ = nullptr;
    previewPrinter_.reset();
}

void TCustomPvReport::WMPrintRequest(TMessage& /*message*/) {
    if (running_) return;
    auto printer = std::make_unique<TPvPrinter>();
    if (!printer->HasPrinters) return;
    printer->SetOutputTarget(ToPrinter);
    printer->AfterPrintHook = [this](TPvPrinter* Sender) { RaiseAfterPrint(Sender); };
    auto progress = std::make_unique<TPvProgressForm>(nullptr, printer.get());
    printer->NotifyWindow = progress.get();
    progress->Show();
    {
        PrinterReference printing(printer_, printer.get());
        RunReport();
    }
    // The window goes first; the printer never tells a window that is gone.
    printer->NotifyWindow = nullptr;
    progress.reset();
    // The preview closed while the report printed: its printer goes now, as
    // after a cancelled run of the preview.
    if (cancelled_) ReleasePreviewPrinter();
}

void TCustomPvReport::PrintSetup(TObject* /*Sender*/) {
    TPvPrintDialog dialog(nullptr);
    dialog.PrinterNumber = PrinterSettings->PrinterNumber;
    dialog.Copies = PrinterSettings->Copies;
    dialog.Orientation = Page.Orientation;
    if (printer_ && printer_->RunStatus == StatusFinished) {
        dialog.MinPage = 1;
        dialog.MaxPage = printer_->PageTotal;
        dialog.FromPage = 1;
        dialog.ToPage = printer_->PageTotal;
    } else {
        dialog.MinPage = 0;
        dialog.MaxPage = 9999;
    }
    if (!dialog.Execute()) return;
    PrinterSettings->Copies = dialog.Copies;
    PrinterSettings->PrinterNumber = dialog.PrinterNumber;
    Page.Orientation = dialog.Orientation;
    bool range = dialog.PrintRange == prPageNums;
    PrinterSettings->FirstPage = range ? dialog.FromPage : 0;
    PrinterSettings->LastPage = range ? dialog.ToPage : 0;
}

void TCustomPvReport::ExportReport(TReportExportFilter* Filter) {
    if (running_ || !Filter) return;
    // An export runs the report into a page store of its own, bound to the
    // filter while the run lasts; the run ends as an export does.
    TPvPrinter printer;
    FilterBinding binding(*Filter, this, &printer);
    ExportingMark exporting(exporting_);
    PrinterReference reference(printer_, &printer);
    RunReport();
}

void TCustomPvReport::RaiseAfterPreview(TPvPrinter* /*Sender*/) {
    if (AfterPreview) AfterPreview(this);
}

void TCustomPvReport::RaiseAfterPrint(TPvPrinter* /*Sender*/) {
    if (AfterPrint) AfterPrint(this);
}
