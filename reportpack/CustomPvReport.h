#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/classlib/WinControl.h"
#include "reportpack/PvReportPage.h"
#include "reportpack/PvReportPrinterSettings.h"

class TPvPrinter;
class TReportExportFilter;

enum TPvReportOption : uint8_t { FirstPageHeader, LastPageFooter, Compression };
using TPvReportOptions = std::set<TPvReportOption>;

// The report component: it makes the report printers, opens its preview
// through the printer, runs itself into a printer page by page, and prints
// itself on request. It is a window without a parent, never shown: the
// printer reaches it by its handle with PreviewClosedMessage and
// PrintRequestMessage.
class TCustomPvReport : public TWinControl {
public:
    explicit TCustomPvReport(TComponent* owner);
    ~TCustomPvReport() override;

    // Stored settings.
    TPvReportPage Page;
    TPvReportOptions Options;
    std::unique_ptr<TPvReportPrinterSettings> PrinterSettings;
    std::string ReportTitle;

    TNotifyEvent OnPreview;
    TNotifyEvent AfterPreview;
    TNotifyEvent AfterPrint;

    // The printer the report runs into: the preview's, or during a print
    // request the one printing; none while no preview is open.
    TPvPrinter* ReportPrinter() const { return printer_; }
    bool Running() const { return running_; }

    // Opens the report's preview on a new printer, runs the report into it
    // and handles the application's messages until the preview closes or
    // the application terminates. Nothing while a run is in progress.
    void PreviewAndWait();
    // Runs the report into ReportPrinter; nothing while a run is in progress.
    void RunReport();

protected:
    // The report's bands, drawn into the running printer page by page; a
    // report without bands begins no page.
    virtual void PrintBands(TPvPrinter& printer);

private:
    void OpenPreviewPrinter();
    void WMPreviewClosed(TMessage& message);
    void WMPrintRequest(TMessage& message);
    void PrintSetup(TObject* Sender);
    void ExportReport(TReportExportFilter* Filter);
    void RaiseAfterPreview(TPvPrinter* Sender);
    void RaiseAfterPrint(TPvPrinter* Sender);
    void HandOverSettings(TPvPrinter& printer);
    void EndRun(TPvPrinter& printer);
    void ReleasePreviewPrinter();

    // Owned from the preview's start until it closes.
    std::unique_ptr<TPvPrinter> previewPrinter_;
    // Printers of earlier previews whose windows had not closed when the
    // next preview began.
    std::vector<std::unique_ptr<TPvPrinter>> earlierPrinters_;
    TPvPrinter* printer_ = nullptr;
    bool running_ = false;
    // Set when the preview closed during a run: the run ends with
    // AbortDocument and the preview's printer goes after it.
    bool cancelled_ = false;
    bool exporting_ = false;
};
