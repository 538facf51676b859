#include "platform/classlib/Application.h"
#include "printing/PvPrinter.h"
#include "reportpack/CustomPvReport.h"

void TCustomPvReport::PreviewAndWait() {
    Application->ProcessMessages();
    if (running_) return;
    OpenPreviewPrinter();
    printer_->ShowPreview();
    RunReport();
    if (cancelled_) {
        ReleasePreviewPrinter();
        return;
    }
    // Every user action in the preview runs inside this wait.
    do {
        Application->HandleMessage();
    } while (printer_ && printer_->PreviewActive && !Application->Terminated);
}

void TCustomPvReport::OpenPreviewPrinter() {
    auto printer = std::make_unique<TPvPrinter>();
    if (previewPrinter_) {
        printer->NotifyWindow = previewPrinter_->NotifyWindow;
        // The earlier preview's window may still show its printer, so it
        // stays until that window closes or the report goes.
        earlierPrinters_.push_back(std::move(previewPrinter_));
    }
    printer->AfterPreviewHook = [this](TPvPrinter* Sender) { RaiseAfterPreview(Sender); };
    printer->AfterPrintHook = [this](TPvPrinter* Sender) { RaiseAfterPrint(Sender); };
    previewPrinter_ = std::move(printer);
    printer_ = previewPrinter_.get();
    printer_->SetOutputTarget(ToPageStore);
    printer_->ReportWindow = this;
    printer_->PrintSetupHook = [this](TObject* Sender) { PrintSetup(Sender); };
    printer_->ExportHook = [this](TReportExportFilter* Filter) { ExportReport(Filter); };
    printer_->DocumentTitle = ReportTitle;
    if (OnPreview) printer_->PreviewHook = OnPreview;
}
