#pragma once

#include <cstdint>

#include "platform/classlib/Object.h"
#include "printing/PaperFormats.h"

// A report's own print wishes, kept and stored with the report and handed
// to its report printer at each run.
class TPvPrinterSettings : public TPersistent {
public:
    TPvPrinterSettings();

    int32_t Copies = 1;
    bool Duplex = false;
    TPvBin OutputBin = Auto;
    // Index in the system's printer list; -1 is the default printer.
    int32_t PrinterNumber = -1;
    // 0: no lower bound.
    int32_t FirstPage = 0;
    // 0: no upper bound.
    int32_t LastPage = 0;
};
