#pragma once

#include <cstdint>

#include "platform/classlib/Component.h"
#include "platform/classlib/Printer.h"

enum TPvPrintRange : uint8_t { prAllPages = 0, prPageNums = 1 };

// The report's print dialog: the printer, copies, orientation and the pages
// to print. It prints nothing itself; the caller takes the choices.
class TPvPrintDialog : public TComponent {
public:
    explicit TPvPrintDialog(TComponent* owner);

    // Index in the printer object's list; -1 is the default printer.
    int32_t PrinterNumber = -1;
    int32_t Copies = 1;
    TPrinterOrientation Orientation = poPortrait;
    // The pages a range may name.
    int32_t MinPage = 0;
    int32_t MaxPage = 0;
    // The range offered first and, after Execute, the range chosen.
    int32_t FromPage = 0;
    int32_t ToPage = 0;
    TPvPrintRange PrintRange = prAllPages;

    // Shows the dialog modally; true when the user confirmed it, and the
    // fields then hold the choices. A cancelled dialog changes nothing.
    bool Execute();
};
