/*
 * Passes the dialog's fields through a choices record to the installed driver and takes the
 * results back on success.
 */
#include "reportpack/PvPrintDialog.h"

#include "platform/classlib/PrintDialogDriver.h"

TPvPrintDialog::TPvPrintDialog(TComponent* owner) : TComponent(owner) {}

bool TPvPrintDialog::Execute() {
    PrintDialogChoices choices;
    choices.Printers = Printer()->Printers();
    choices.PrinterIndex = PrinterNumber;
    choices.Copies = Copies;
    choices.Orientation = Orientation;
    choices.MinPage = MinPage;
    choices.MaxPage = MaxPage;
    choices.PageRangeChosen = PrintRange == prPageNums;
    choices.FromPage = FromPage;
    choices.ToPage = ToPage;
    // Returning before the copies back leaves the fields unchanged.
    if (!InstalledPrintDialogDriver().Execute(choices)) return false;
    PrinterNumber = choices.PrinterIndex;
    Copies = choices.Copies;
    Orientation = choices.Orientation;
    PrintRange = choices.PageRangeChosen ? prPageNums : prAllPages;
    // The page numbers are copied even for prAllPages, so callers test PrintRange before using
    // them.
    FromPage = choices.FromPage;
    ToPage = choices.ToPage;
    return true;
}
