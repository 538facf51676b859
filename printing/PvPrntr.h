#pragma once

// The printer module: paper formats and sources, printer settings, a
// report's print wishes.
#include "printing/PaperFormats.h"
#include "printing/PrinterSettings.h"
#include "printing/PvPrinterSettings.h"
