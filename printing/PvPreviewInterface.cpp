/*
 * Both default openers ignore the printer and return null immediately, even the modal one.
 */
#include "printing/PvPreviewInterface.h"

TForm* TPvPreviewInterface::OpenPreview(TPvPrinter*) { return nullptr; }

TForm* TPvPreviewInterface::OpenPreviewModal(TPvPrinter*) { return nullptr; }
