#include "preview/PvPreviewImage.h"

#include "printing/PvPrinter.h"

TPvPreviewImage::TPvPreviewImage(TComponent* owner) : TGraphicControl(owner) {
    SetHeight(50);
    SetWidth(100);
}

TPvPreviewImage::~TPvPreviewImage() = default;

void TPvPreviewImage::LoadPage(int32_t n) {
    try {
        TakePage(n);
    } catch (...) {
        Repaint();
        throw;
    }
    Repaint();
}

void TPvPreviewImage::TakePage(int32_t n) {
    ImagePageNumber = n;
    PageMetafile.reset();
    PageLoaded = false;
    PageUnreadable = false;
    try {
        if (ReportPrinter) PageMetafile = ReportPrinter->FetchPage(n);
    } catch (...) {
        // The page's place shows blank paper until another page is shown.
        PageUnreadable = true;
        throw;
    }
    PageLoaded = PageMetafile != nullptr;
    // A page the finished report counts but whose record is not found
    // (a file cut short) shows blank as well.
    PageUnreadable = !PageLoaded && ReportPrinter && ReportPrinter->RunStatus == StatusFinished && n >= 1 &&
                     n <= ReportPrinter->PageTotal;
}

void TPvPreviewImage::DrawPage() {
    if (!PageLoaded && !PageUnreadable) return;
    TCanvas* canvas = Canvas();
    const int32_t w = Width();
    const int32_t h = Height();
    // Paper: exactly the page's size in pixels at the zoom.
    canvas->Brush.Color = clWhite;
    canvas->Brush.Style = bsSolid;
    canvas->Pen.Color = clWhite;
    canvas->Pen.Style = psSolid;
    canvas->Pen.Width = 1;
    canvas->Rectangle(1, 1, w - 3, h - 3);
    if (PageLoaded) {
        // The page over the whole control; the frame and shadow cover its
        // edges.
        canvas->StretchDraw(Rect(0, 0, w, h), *PageMetafile);
    }
    canvas->Pen.Color = clBlack;
    canvas->MoveTo(0, 0);
    canvas->LineTo(0, h - 3);
    canvas->LineTo(w - 3, h - 3);
    canvas->LineTo(w - 3, 0);
    canvas->LineTo(0, 0);
    canvas->Brush.Color = clBlack;
    canvas->Rectangle(w - 2, 2, w, h);
    canvas->Rectangle(2, h - 2, w, h);
}
