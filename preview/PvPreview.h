#pragma once

#include <cstdint>
#include <functional>

#include "platform/classlib/ScrollBox.h"
#include "preview/PvPreviewImage.h"

class TPvPrinter;

using TPvPageAvailableEvent = std::function<void(TObject* Sender, int32_t PageNum)>;
using TPvProgressUpdateEvent = std::function<void(TObject* Sender, int32_t Progress)>;

enum TPvPreviewZoomMode : uint8_t { FitWholePage = 0, FitPageWidth = 1, FixedZoom = 2 };

// The preview control: one page of a report printer at a zoom inside a
// scrolling area. It attaches itself to the printer as its notify window,
// so the printer's page and progress messages reach it, and fits the page
// again on every resize by the zoom rule last chosen.
class TPvPreview : public TScrollBox {
public:
    explicit TPvPreview(TComponent* owner);
    ~TPvPreview() override;

    TPvPageAvailableEvent OnPageAvailable;
    TPvProgressUpdateEvent OnProgressUpdate;
    // Owned as a component of this control, and its only child.
    TPvPreviewImage* PageImage = nullptr;
    int32_t PageNumber = 1;
    // Attached, not owned.
    TPvPrinter* ReportPrinter = nullptr;
    int32_t Zoom = 100;
    TPvPreviewZoomMode ZoomMode = FixedZoom;

    // Lets go of the old printer, takes the new one (or none), page 1.
    void AttachPrinter(TPvPrinter* printer);
    // Shows that page, or refuses silently. A page that cannot be read is
    // shown blank and its error passes.
    void SetPageNumber(int32_t value);
    // After the printer loaded a report file: page 1, whether or not the
    // report has it, laid out for the new paper in the zoom mode in force
    // and drawn once.
    void ShowLoadedPages();
    // Sets a fixed zoom of 2 to 2000 percent, or refuses silently.
    void SetZoom(int32_t value);
    void ZoomWholePage();
    void ZoomPageWidth();
    // Sizes and places the page image for the zoom; the view goes to the
    // top left.
    void LayoutPage();
    // Loads the page on display once the printer has it ready.
    void RefreshCurrentPage();
    // The control's resize handler.
    void PreviewResized(TObject* Sender);

private:
    // Sizes the page image for the printer's paper by the zoom mode in
    // force, as the zoom commands do.
    void FitPage();
    void HandleProgressUpdate(TMessage& message);
    void HandlePageAvailable(TMessage& message);
    void ScrollToTopLeft();
};
