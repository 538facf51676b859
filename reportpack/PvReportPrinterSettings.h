#pragma once

#include "printing/PvPrinterSettings.h"

// The report's print wishes as its form data stores them: Copies, Duplex,
// FirstPage, LastPage and OutputBin are stored, PrinterNumber is not.
class TPvReportPrinterSettings : public TPvPrinterSettings {
public:
    TPvReportPrinterSettings() = default;
};
