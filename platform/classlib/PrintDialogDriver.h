#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/classlib/Printer.h"

// What a print dialog is preset with and, once the user confirmed it, what
// the user chose. Printers are named by their index in the printer object's
// list; -1 is the default printer.
struct PrintDialogChoices {
    std::vector<std::string> Printers;
    int32_t PrinterIndex = -1;
    int32_t Copies = 1;
    TPrinterOrientation Orientation = poPortrait;
    // The pages a range may name; no range is offered when there is none.
    int32_t MinPage = 0;
    int32_t MaxPage = 0;
    bool PageRangeChosen = false;
    int32_t FromPage = 0;
    int32_t ToPage = 0;
};

// What stands behind the print dialogs: the toolkit's own dialog on the
// installed printers, or a scripted one that tests answer.
class PrintDialogDriver {
public:
    virtual ~PrintDialogDriver() = default;
    // Shows the dialog modally; true when the user confirmed it, with the
    // choices filled in. On cancel the choices are left as they came.
    virtual bool Execute(PrintDialogChoices& choices) = 0;
};

// Installs the driver for the process; none goes back to the toolkit's.
// Returns the one installed before, for a test to put back.
std::shared_ptr<PrintDialogDriver> SetPrintDialogDriver(std::shared_ptr<PrintDialogDriver> driver);
PrintDialogDriver& InstalledPrintDialogDriver();
