#pragma once

// The printer module: the report printer and its window messages, paper
// formats and sources, printer settings, a report's print wishes, the
// export-filter list and the preview factory with the module's globals, and the printer's error.
#include "printing/PaperFormats.h"
#include "printing/PrinterSettings.h"
#include "printing/PvError.h"
#include "printing/PvExportFilterLibrary.h"
#include "printing/PvMessages.h"
#include "printing/PvPrinter.h"
#include "printing/PvPreviewInterface.h"
#include "printing/PvPrinterSettings.h"
#include "printing/PvPrntrModule.h"
