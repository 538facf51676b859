#pragma once

#include <cstdint>
#include <memory>

#include "platform/classlib/GraphicControl.h"
#include "platform/classlib/Metafile.h"

class TPvPrinter;

// The page image of the preview control: one page of the printer held as a
// metafile and painted on white paper with a black frame and a two-pixel
// shadow. Its size is the page's size at the zoom plus four pixels.
class TPvPreviewImage : public TGraphicControl {
public:
    explicit TPvPreviewImage(TComponent* owner);
    ~TPvPreviewImage() override;

    // Always the preview control's printer; not owned.
    TPvPrinter* ReportPrinter = nullptr;
    int32_t ImagePageNumber = 1;
    std::unique_ptr<TMetafile> PageMetafile;
    bool PageLoaded = false;
    // The page asked for is counted but could not be read: blank paper.
    bool PageUnreadable = false;

    // Takes page n from the printer and draws it at once.
    void LoadPage(int32_t n);
    // Takes page n from the printer; drawn when next painted.
    void TakePage(int32_t n);
    // Paper, page, frame and shadow; the control's paint operation.
    void DrawPage();

    void Paint() override { DrawPage(); }
};
