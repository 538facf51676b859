#include "printing/PvPrinter.h"

#include <cmath>
#include <cstdint>

#include "pages/PvPageList.h"
#include "pages/PvStream.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/MetafileCanvas.h"
#include "platform/classlib/WinControl.h"
#include "platform/winapi/Messages.h"
#include "printing/PrinterSettings.h"
#include "printing/PvMessages.h"

namespace {

// Rounds to the nearest integer, ties to the even one, as every conversion
// of the printer does; lengths beyond what a device can hold stop at its edge.
int32_t RoundHalfEven(long double value) {
    long double rounded = std::nearbyintl(value);
    if (!(rounded > static_cast<long double>(INT32_MIN))) return INT32_MIN;
    if (rounded > static_cast<long double>(INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(rounded);
}

}  // namespace

TPvPrinter::TPvPrinter() : alive_(std::make_shared<bool>(true)) {
    HasPrinters = !Printer()->Printers().empty();
    DevicePrinter = std::make_unique<TPrinter>();
    DeviceSettings = std::make_unique<TPrinterSettings>();
    if (HasPrinters) {
        DeviceSettings->SetPrinterObject(DevicePrinter.get());
        int32_t sharedIndex = Printer()->PrinterIndex();
        if (sharedIndex < static_cast<int32_t>(DevicePrinter->Printers().size()))
            DevicePrinter->SetPrinterIndex(sharedIndex);
    }
    PositionOffsetTop = DeviceSettings->UnprintableTop;
    PositionOffsetLeft = DeviceSettings->UnprintableLeft;
    OutputTarget = ToPageStore;
    RunStatus = StatusIdle;
    CurrentPageNumber = 0;
    PageStore = std::make_unique<TPvPageList>();
    ReadyPages = 0;
    DeviceScaleX = 1.0L;
    DeviceScaleY = 1.0L;
}

TPvPrinter::~TPvPrinter() {
    // A stored-pages print waiting in its message processing learns here
    // that the printer is gone, and touches nothing of it afterwards.
    *alive_ = false;
    // A stored-pages print interrupted this way hands the sheets drawn so
    // far to the spooler, as every other way out of it does.
    if (DevicePrinter->Printing()) {
        try {
            DevicePrinter->EndDoc();
        } catch (const std::exception&) {
            // The job goes with the printer object either way.
        }
    }
    if (RunStatus != StatusIdle) DiscardPages();
    DevicePrinter.reset();
    DeviceSettings.reset();
    PageStore.reset();
}

void TPvPrinter::DiscardPages() {
    if (RunStatus == StatusRunning) CancelRequested = true;
    if (PageStream) {
        delete PageStream;
        PageStream = nullptr;
        PageStore->PageStream = nullptr;
    }
    PageStore->ClearPages();
    RunStatus = StatusIdle;
}

void TPvPrinter::NotifyPreviewClosed() {
    // A print under way holds the printer until its job is complete; the
    // message is sent again then.
    if (storedPrints_ > 0) closeDeferred_ = true;
    // The receiver may release this printer while it handles the message,
    // so the send is the last thing done here.
    if (ReportWindow)
        SendMessageA(ReportWindow->Handle(), PreviewClosedMessage, 0, reinterpret_cast<LPARAM>(this));
}

int32_t TPvPrinter::ToDeviceX(long double x) const {
    return RoundHalfEven((x - static_cast<long double>(PositionOffsetLeft)) * DeviceScaleX);
}

int32_t TPvPrinter::ToDeviceWidth(long double w) const { return RoundHalfEven(w * DeviceScaleX); }

int32_t TPvPrinter::ToDeviceY(long double y) const {
    return RoundHalfEven((y - static_cast<long double>(PositionOffsetTop)) * DeviceScaleY);
}

int32_t TPvPrinter::ToDeviceHeight(long double h) const { return RoundHalfEven(h * DeviceScaleY); }

void TPvPrinter::SetPageCompression(bool value) { PageStore->CompressPages = value; }

int32_t TPvPrinter::TargetOffsetLeft() const {
    return OutputTarget == ToPrinter ? DeviceSettings->UnprintableLeft : 0;
}

int32_t TPvPrinter::TargetOffsetTop() const {
    return OutputTarget == ToPrinter ? DeviceSettings->UnprintableTop : 0;
}

TPrinterOrientation TPvPrinter::PaperOrientation() const {
    return static_cast<TPrinterOrientation>(DeviceSettings->PaperOrientation);
}

void TPvPrinter::SetPaperOrientation(TPrinterOrientation value) { DeviceSettings->SetPaperOrientation(value); }

TPvPaperSize TPvPrinter::PaperFormat() const { return DeviceSettings->PaperFormat; }

void TPvPrinter::SetPaperFormat(TPvPaperSize value) { DeviceSettings->SetPaperFormat(value); }

int32_t TPvPrinter::SheetLength() const { return DeviceSettings->SheetLength(); }

void TPvPrinter::SetSheetLength(int32_t value) { DeviceSettings->SetSheetLength(value); }

int32_t TPvPrinter::SheetWidth() const { return DeviceSettings->SheetWidth(); }

void TPvPrinter::SetSheetWidth(int32_t value) { DeviceSettings->SetSheetWidth(value); }

void TPvPrinter::SetPaperBin(TPvBin value) { DeviceSettings->SetPaperBin(value); }

void TPvPrinter::SetCopyCount(int32_t value) { DeviceSettings->SetCopyCount(value); }

// SheetWidth and SheetLength give the table size for a standard format, so
// the oriented size is the sheet, turned in landscape, except that a custom
// size is used as it is in both orientations.
bool TPvPrinter::SheetTurned() const { return DeviceSettings->PaperOrientation != 0 && PaperFormat() != Custom; }

int32_t TPvPrinter::OrientedWidth() const { return SheetTurned() ? SheetLength() : SheetWidth(); }

int32_t TPvPrinter::OrientedLength() const { return SheetTurned() ? SheetWidth() : SheetLength(); }

void TPvPrinter::SetOutputTarget(TPvOutputTarget value) { OutputTarget = value; }

std::unique_ptr<TMetafile> TPvPrinter::FetchPage(int32_t n) {
    if ((RunStatus == StatusRunning || RunStatus == StatusFinished) && n >= 1 && n <= PageTotal)
        return PageStore->ReadPage(n);
    return nullptr;
}

void TPvPrinter::SetCurrentPageNumber(int32_t n) {
    if (n >= 1 && n <= PageTotal) CurrentPageNumber = n;
}

void TPvPrinter::SelectPrinter(int32_t index) {
    if (!HasPrinters) return;
    DevicePrinter->SetPrinterIndex(index);
    ResetDeviceMode(DevicePrinter.get());
    DeviceSettings->ReadFromDevice();
}
