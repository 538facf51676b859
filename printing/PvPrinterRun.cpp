// Page runs of the report printer: recording pages into the page store or
// drawing them on the printer, and the notifications that go with them.
#include "printing/PvPrinter.h"

#include "platform/classlib/Canvas.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/MetafileCanvas.h"
#include "platform/classlib/Screen.h"
#include "platform/classlib/WinControl.h"
#include "platform/winapi/DeviceContext.h"
#include "platform/winapi/Messages.h"
#include "pages/PvPageList.h"
#include "pages/PvStream.h"
#include "printing/PrinterSettings.h"
#include "printing/PvMessages.h"
#include "printing/PvError.h"
#include "printing/PvStrings.h"

namespace {

constexpr int32_t PageStreamThreshold = 100000;

}  // namespace

void TPvPrinter::BeginDocument() {
    // A metafile page may still be recording when a refused BeginDocument
    // meets a running printer: the page is given up (never stored), but
    // its metafile lives until its canvas closes, which writes into it.
    // A second refusal finds the page given up already and must not drop it.
    if (!metafileCanvas_)
        PageBeingDrawn.reset();
    else if (PageBeingDrawn)
        orphanedPage_ = std::move(PageBeingDrawn);
    ReadyPages = 0;
    CancelRequested = false;
    if (OutputTarget == ToPrinter) DeviceSettings->WriteToDevice();
    PositionOffsetTop = TargetOffsetTop();
    PositionOffsetLeft = TargetOffsetLeft();
    if (RunStatus != StatusIdle) throw EPvError(PvText::NotReady);
    CurrentPageNumber = 0;
    PageTotal = 0;
    RunStatus = StatusRunning;
    if (OutputTarget == ToPageStore) {
        PageStream = TPvStream::CreateInMemory(PageStreamThreshold).release();
        PageStore->PageStream = PageStream;
        SetScreenScale();
    } else {
        SetPrinterScale();
    }
}

void TPvPrinter::NewPage() {
    if (RunStatus != StatusRunning) throw EPvError(PvText::IllegalNewPage);
    if (CurrentPageNumber > 0) {
        CloseOpenPage();
        SetReadyPages(ReadyPages + 1);
    }
    ++PageTotal;
    ++CurrentPageNumber;
    if (OutputTarget == ToPrinter && PageInPrintRange())
        OpenPrinterPage();
    else
        OpenMetafilePage();
}

void TPvPrinter::EndDocument() {
    if (RunStatus != StatusRunning) return;
    if (OutputTarget == ToPageStore) {
        if (PageTotal > 0) CloseOpenPage();
    } else {
        // A printed page is ended with the job; one outside the range is
        // thrown away.
        if (PageTotal > 0 && !PageInPrintRange()) CloseOpenPage();
        if (DevicePrinter->Printing()) DevicePrinter->EndDoc();
    }
    SetReadyPages(ReadyPages + 1);
    RunStatus = StatusFinished;
    if (OutputTarget == ToPageStore) {
        PageStore->Finish();
    } else if (AfterPrintHook) {
        AfterPrintHook(this);
    }
}

void TPvPrinter::AbortDocument() {
    if (RunStatus != StatusRunning) return;
    if (OutputTarget == ToPageStore) {
        // The page drawn so far becomes the last stored page.
        if (PageBeingDrawn || metafileCanvas_) CloseOpenPage();
    } else {
        if (PageTotal > 0 && !PageInPrintRange()) CloseOpenPage();
        if (DevicePrinter->Printing()) DevicePrinter->Abort();
    }
    RunStatus = StatusFinished;
}

void TPvPrinter::RequestCancel() { CancelRequested = true; }

void TPvPrinter::SetReadyPages(int32_t value) {
    ReadyPages = value;
    if (NotifyWindow)
        PostMessageA(NotifyWindow->Handle(), PageAvailableMessage, static_cast<WPARAM>(static_cast<uint32_t>(value)), 0);
}

void TPvPrinter::SetProgressPercent(int32_t value) {
    ProgressPercent = value;
    if (NotifyWindow)
        PostMessageA(NotifyWindow->Handle(), ProgressUpdateMessage, static_cast<WPARAM>(static_cast<uint32_t>(value)),
                     0);
}

void TPvPrinter::SetPreviewActive(bool value) {
    if (PreviewActive && !value) {
        if (RunStatus == StatusRunning) RequestCancel();
        // The hook still sees the preview active; the flag drops also when
        // the hook raises.
        struct ClearOnExit {
            bool& flag;
            ~ClearOnExit() { flag = false; }
        } clear{PreviewActive};
        if (AfterPreviewHook) AfterPreviewHook(this);
        return;
    }
    PreviewActive = value;
}

bool TPvPrinter::PageInPrintRange() const {
    if (FirstPrintPage > 0 && PageTotal < FirstPrintPage) return false;
    if (LastPrintPage > 0 && PageTotal > LastPrintPage) return false;
    return true;
}

void TPvPrinter::CloseOpenPage() {
    if (OutputTarget == ToPrinter && PageInPrintRange()) {
        ClosePrinterPage();
        return;
    }
    CloseMetafilePage();
    if (OutputTarget == ToPageStore)
        StoreAndReleasePage();
    else
        PageBeingDrawn.reset();  // drawn outside the print range: thrown away
}

void TPvPrinter::StoreAndReleasePage() {
    // A page whose metafile was already given up (a refused BeginDocument
    // in the middle of a run) is not stored.
    if (!PageBeingDrawn) return;
    PageStore->AddPage(*PageBeingDrawn);
    PageBeingDrawn.reset();
}

void TPvPrinter::OpenMetafilePage() {
    PageBeingDrawn = std::make_unique<TMetafile>();
    PageBeingDrawn->SetWidth(ToDeviceWidth(OrientedWidth()));
    PageBeingDrawn->SetHeight(ToDeviceHeight(OrientedLength()));
    metafileCanvas_ = std::make_unique<TMetafileCanvas>(PageBeingDrawn.get(), 0);
    PageCanvas = metafileCanvas_.get();
    SetScreenScale();
}

void TPvPrinter::OpenPrinterPage() {
    if (!DevicePrinter->Printing()) {
        DevicePrinter->Title = DocumentTitle;
        DevicePrinter->BeginDoc();
        PageCanvas = DevicePrinter->Canvas();
    } else {
        StartPage(DevicePrinter->Handle());
        PageCanvas = DevicePrinter->Canvas();
        PageCanvas->Refresh();
    }
    SetPrinterScale();
}

void TPvPrinter::CloseMetafilePage() {
    // Releasing the canvas completes the recording of PageBeingDrawn.
    if (metafileCanvas_) {
        metafileCanvas_.reset();
        PageCanvas = nullptr;
    }
    orphanedPage_.reset();
}

void TPvPrinter::ClosePrinterPage() {
    if (DevicePrinter->Printing() && PageTotal != LastPrintPage) DevicePrinter->NewPage();
}

long double TPvPrinter::ScreenScale() { return static_cast<long double>(Screen->PixelsPerInch) / 254.0L; }

void TPvPrinter::SetScreenScale() {
    DeviceScaleX = ScreenScale();
    DeviceScaleY = ScreenScale();
}

void TPvPrinter::SetPrinterScale() {
    HDC dc = DevicePrinter->Handle();
    DeviceScaleX = static_cast<long double>(GetDeviceCaps(dc, LOGPIXELSX)) / 254.0L;
    DeviceScaleY = static_cast<long double>(GetDeviceCaps(dc, LOGPIXELSY)) / 254.0L;
}
