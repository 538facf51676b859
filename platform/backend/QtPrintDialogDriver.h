#pragma once

#include "platform/classlib/PrintDialogDriver.h"

// The toolkit's own print dialog on the CUPS printers.
class QtPrintDialogDriver : public PrintDialogDriver {
public:
    bool Execute(PrintDialogChoices& choices) override;
};
