/*
 * Makes a standard preview window for a printer and puts it on screen, modeless or modal; a null
 * printer ends in the exception from CreateForPrinter.
 */
#include "preview/PvStandardPreviewInterface.h"

#include "platform/classlib/Application.h"
#include "preview/PvStandardPreview.h"

TForm* TPvStandardPreviewInterface::OpenPreview(TPvPrinter* Printer) {
    TPvStandardPreview* window = TPvStandardPreview::CreateForPrinter(Application, Printer);
    window->ShowWithStatus();
    return window;
}

TForm* TPvStandardPreviewInterface::OpenPreviewModal(TPvPrinter* Printer) {
    TPvStandardPreview* window = TPvStandardPreview::CreateForPrinter(Application, Printer);
    window->ShowModal();
    return window;
}
