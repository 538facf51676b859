#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/classlib/Control.h"
#include "platform/classlib/Object.h"
#include "platform/classlib/Printer.h"
#include "printing/PaperFormats.h"

class TCanvas;
class TMetafile;
class TMetafileCanvas;
class TWinControl;
class TPvStream;
class TPvPageList;
class TPrinterSettings;
class TReportExportFilter;

enum TPvRunStatus : uint8_t { StatusIdle = 0, StatusRunning = 1, StatusFinished = 2 };
enum TPvOutputTarget : uint8_t { ToPageStore = 0, ToPrinter = 1 };

class TPvPrinter;
using TPvAfterPrintEvent = std::function<void(TPvPrinter* Sender)>;
using TPvAfterPreviewEvent = std::function<void(TPvPrinter* Sender)>;
using TPvExportHook = std::function<void(TReportExportFilter* Filter)>;

// The report printer: the one object into which a report runs its pages and
// which the preview, the file commands and printing share. Lengths are in
// tenths of a millimetre; the conversions turn them into device pixels.
class TPvPrinter : public TPersistent {
public:
    TPvPrinter();
    ~TPvPrinter() override;
    TPvPrinter(const TPvPrinter&) = delete;
    TPvPrinter& operator=(const TPvPrinter&) = delete;

    // Fields, in the order of the printer's data model.
    std::unique_ptr<TPrinter> DevicePrinter;
    std::unique_ptr<TPrinterSettings> DeviceSettings;
    // Shared with PageStore; released by DiscardPages.
    TPvStream* PageStream = nullptr;
    TPvAfterPrintEvent AfterPrintHook;
    TPvAfterPreviewEvent AfterPreviewHook;
    int32_t ReadyPages = 0;
    bool CancelRequested = false;
    // The open page's canvas: the metafile canvas of PageBeingDrawn, or the
    // canvas of DevicePrinter.
    TCanvas* PageCanvas = nullptr;
    TPvOutputTarget OutputTarget = ToPageStore;
    int32_t FirstPrintPage = 0;
    int32_t LastPrintPage = 0;
    int32_t PositionOffsetLeft = 0;
    TWinControl* NotifyWindow = nullptr;
    TWinControl* ReportWindow = nullptr;
    std::unique_ptr<TMetafile> PageBeingDrawn;
    TPvExportHook ExportHook;
    TNotifyEvent PreviewHook;
    TNotifyEvent PrintSetupHook;
    int32_t PageTotal = 0;
    int32_t CurrentPageNumber = 0;
    bool HasPrinters = false;
    int32_t ProgressPercent = 0;
    std::string DocumentTitle;
    int32_t PositionOffsetTop = 0;
    bool PreviewActive = false;
    TPvRunStatus RunStatus = StatusIdle;
    long double DeviceScaleX = 1.0L;
    long double DeviceScaleY = 1.0L;
    std::unique_ptr<TPvPageList> PageStore;
    bool LoadedFromFile = false;

    // Holding the printer.
    void DiscardPages();
    void NotifyPreviewClosed();

    // Conversions from tenths of a millimetre to device pixels.
    int32_t ToDeviceX(long double x) const;
    int32_t ToDeviceWidth(long double w) const;
    int32_t ToDeviceY(long double y) const;
    int32_t ToDeviceHeight(long double h) const;

    void SetPageCompression(bool value);
    int32_t TargetOffsetLeft() const;
    int32_t TargetOffsetTop() const;

    // Paper properties, forwarded to DeviceSettings.
    TPrinterOrientation PaperOrientation() const;
    void SetPaperOrientation(TPrinterOrientation value);
    TPvPaperSize PaperFormat() const;
    void SetPaperFormat(TPvPaperSize value);
    int32_t SheetLength() const;
    void SetSheetLength(int32_t value);
    int32_t SheetWidth() const;
    void SetSheetWidth(int32_t value);
    void SetPaperBin(TPvBin value);
    void SetCopyCount(int32_t value);
    int32_t OrientedWidth() const;
    int32_t OrientedLength() const;

    void SetOutputTarget(TPvOutputTarget value);
    std::unique_ptr<TMetafile> FetchPage(int32_t n);
    void SetCurrentPageNumber(int32_t n);
    void SelectPrinter(int32_t index);

    // Page runs.
    void BeginDocument();
    void NewPage();
    void EndDocument();
    void AbortDocument();
    void RequestCancel();
    void SetReadyPages(int32_t value);
    void SetProgressPercent(int32_t value);
    void SetPreviewActive(bool value);
    bool PageInPrintRange() const;

    // Opens the preview window through PreviewHook or the preview factory.
    void ShowPreview();

    // Stored pages as a whole.
    void LoadReportFile(const std::string& FileName);
    void SaveReportFile(const std::string& FileName);
    void ExportWithFilter(TReportExportFilter* Filter);
    void PrintStoredPages();
    void ShowPrinterSetup(TObject* Sender);
    // Whether PrintStoredPages is under way: a job prints the pages of the
    // file it began with, and the printer stays until it is complete.
    bool PrintingStoredPages() const { return storedPrints_ > 0; }

private:
    void OpenMetafilePage();
    void OpenPrinterPage();
    void CloseMetafilePage();
    void ClosePrinterPage();
    // Closes the open page of a run: stored, printed or thrown away.
    void CloseOpenPage();
    void StoreAndReleasePage();
    bool SheetTurned() const;
    // The screen's pixels per tenth of a millimetre.
    static long double ScreenScale();
    void SetScreenScale();
    void SetPrinterScale();
    void RecognizePaper(int32_t width, int32_t length);
    std::exception_ptr PrintPageRange(const std::shared_ptr<bool>& alive, int64_t job);
    void EndStoredJob(int64_t job);

    // A page given up while its canvas still records into it.
    std::unique_ptr<TMetafile> orphanedPage_;
    std::unique_ptr<TMetafileCanvas> metafileCanvas_;
    // False once the printer is destroyed; a stored-pages print that lets
    // messages run between pages holds a copy and stops when it turns.
    std::shared_ptr<bool> alive_;
    // Stored-pages prints under way (printing again starts one inside the
    // other) and the number of the latest, whose job is the open one.
    int32_t storedPrints_ = 0;
    int64_t storedPrintJob_ = 0;
    // The preview closed while a stored-pages print was under way: the
    // report is told again once the print is complete.
    bool closeDeferred_ = false;
};
