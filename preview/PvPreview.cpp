#include "preview/PvPreview.h"

#include <algorithm>
#include <cmath>

#include "printing/PaperFormats.h"
#include "printing/PvMessages.h"
#include "printing/PvPrinter.h"

namespace {

// Without a printer the page is Letter paper, its millimetres taken as
// pixels at 100 percent.
constexpr long double LetterWidth = 215.9L;
constexpr long double LetterLength = 279.4L;

// Rounded half to even; values far beyond any zoom stop short of the edge
// of 32 bits, where the zoom setter refuses them anyway.
int32_t Rounded(long double value) { return static_cast<int32_t>(std::clamp(std::nearbyintl(value), -1.0e9L, 1.0e9L)); }

int32_t Centred(int32_t outer, int32_t inner) { return inner < outer ? (outer - inner) / 2 : 0; }

}  // namespace

TPvPreview::TPvPreview(TComponent* owner) : TScrollBox(owner) {
    PageImage = new TPvPreviewImage(this);
    PageImage->SetParent(this);
    PageImage->SetTop(0);
    PageImage->SetLeft(0);
    HorzScrollBar.SetTracking(true);
    VertScrollBar.SetTracking(true);
    SetMessageHandler(ProgressUpdateMessage, &TPvPreview::HandleProgressUpdate);
    SetMessageHandler(PageAvailableMessage, &TPvPreview::HandlePageAvailable);
    // A control being made has no window yet and so gets no resize from
    // its first size; the handler is taken once the size stands.
    SetHeight(250);
    SetWidth(250);
    OnResize = [this](TObject* sender) { PreviewResized(sender); };
}

TPvPreview::~TPvPreview() {
    if (ReportPrinter) AttachPrinter(nullptr);
    DestroyHandle();
}

void TPvPreview::AttachPrinter(TPvPrinter* printer) {
    if (ReportPrinter && ReportPrinter->NotifyWindow == this) {
        ReportPrinter->SetPreviewActive(false);
        ReportPrinter->NotifyWindow = nullptr;
    }
    ReportPrinter = printer;
    PageImage->ReportPrinter = printer;
    if (printer) {
        printer->NotifyWindow = this;
        printer->SetPreviewActive(true);
    }
    SetPageNumber(1);
    PageImage->LoadPage(1);
    PageImage->Invalidate();
    // Clicks and drags on the page reach the handlers of the control
    // around it, as they stand now.
    PageImage->OnClick = OnClick;
    PageImage->OnDblClick = OnDblClick;
    PageImage->OnDragDrop = OnDragDrop;
    PageImage->OnDragOver = OnDragOver;
    PageImage->OnEndDrag = OnEndDrag;
    PageImage->OnMouseDown = OnMouseDown;
    PageImage->OnMouseMove = OnMouseMove;
    PageImage->OnMouseUp = OnMouseUp;
}

void TPvPreview::SetPageNumber(int32_t value) {
    if (value == PageNumber && PageImage->PageLoaded) return;
    if (value < 1 || !ReportPrinter || value > ReportPrinter->PageTotal) return;
    // A page that cannot be read is on display all the same, blank, so
    // that the next page is one step on from it.
    PageNumber = value;
    ScrollToTopLeft();
    PageImage->LoadPage(value);
}

// The page is taken before the layout and painted after it, so that it is
// drawn once, on its own paper.
void TPvPreview::ShowLoadedPages() {
    PageNumber = 1;
    PageImage->TakePage(1);
    FitPage();
    PageImage->Invalidate();
}

void TPvPreview::FitPage() {
    if (ZoomMode == FitWholePage)
        ZoomWholePage();
    else if (ZoomMode == FitPageWidth)
        ZoomPageWidth();
    LayoutPage();
}

void TPvPreview::SetZoom(int32_t value) {
    if (value < 2 || value > 2000) return;
    ZoomMode = FixedZoom;
    Zoom = value;
    LayoutPage();
}

void TPvPreview::ZoomWholePage() {
    const long double width = Width();
    const long double height = Height();
    if (ReportPrinter) {
        const int32_t pw = ReportPrinter->ToDeviceWidth(ReportPrinter->OrientedWidth());
        const int32_t ph = ReportPrinter->ToDeviceHeight(ReportPrinter->OrientedLength());
        if (pw != 0 && ph != 0) SetZoom(std::min(Rounded(width / pw * 95), Rounded(height / ph * 95)));
    } else {
        SetZoom(std::min(Rounded(width / LetterWidth * 95), Rounded(height / LetterLength * 95)));
    }
    ZoomMode = FitWholePage;
}

void TPvPreview::ZoomPageWidth() {
    const long double width = Width();
    if (ReportPrinter) {
        const int32_t pw = ReportPrinter->ToDeviceWidth(ReportPrinter->OrientedWidth());
        if (pw != 0) SetZoom(Rounded(width / pw * 90));
    } else {
        SetZoom(Rounded(width / LetterWidth * 95));
    }
    LayoutPage();
    ZoomMode = FitPageWidth;
}

void TPvPreview::LayoutPage() {
    const long double zoom = Zoom;
    if (ReportPrinter) {
        PageImage->SetWidth(ReportPrinter->ToDeviceWidth(ReportPrinter->OrientedWidth() / 100.0L * zoom) + 4);
        PageImage->SetHeight(ReportPrinter->ToDeviceHeight(ReportPrinter->OrientedLength() / 100.0L * zoom) + 4);
    } else {
        PageImage->SetWidth(Rounded(LetterWidth / 100 * zoom) + 4);
        PageImage->SetHeight(Rounded(LetterLength / 100 * zoom) + 4);
    }
    PageImage->SetLeft(Centred(Width(), PageImage->Width()));
    PageImage->SetTop(Centred(Height(), PageImage->Height()));
    ScrollToTopLeft();
}

void TPvPreview::RefreshCurrentPage() {
    if (!ReportPrinter || PageImage->PageLoaded || PageImage->ImagePageNumber > ReportPrinter->ReadyPages) return;
    ZoomPageWidth();
    PageImage->LoadPage(PageImage->ImagePageNumber);
}

void TPvPreview::PreviewResized(TObject*) { FitPage(); }

void TPvPreview::HandleProgressUpdate(TMessage& message) {
    if (OnProgressUpdate) OnProgressUpdate(this, static_cast<int32_t>(message.WParam & 0xFFFF));
}

void TPvPreview::HandlePageAvailable(TMessage& message) {
    const auto n = static_cast<int32_t>(message.WParam & 0xFFFF);
    if (n == PageNumber) RefreshCurrentPage();
    if (OnPageAvailable) OnPageAvailable(this, n);
}

void TPvPreview::ScrollToTopLeft() {
    HorzScrollBar.SetPosition(0);
    VertScrollBar.SetPosition(0);
}
