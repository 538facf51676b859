#pragma once

#include "printing/PvPreviewInterface.h"

// The factory the program installs: it opens the standard preview window,
// owned by the application object.
class TPvStandardPreviewInterface : public TPvPreviewInterface {
public:
    using TPvPreviewInterface::TPvPreviewInterface;

    // The window on screen, maximized, with its page status; no waiting.
    TForm* OpenPreview(TPvPrinter* Printer) override;
    // The window on screen until it closes. It has asked for its release
    // by then, so the window returned is good only until that is carried
    // out.
    TForm* OpenPreviewModal(TPvPrinter* Printer) override;
};
