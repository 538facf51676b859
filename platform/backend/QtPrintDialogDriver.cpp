/*
 * Runs one modal print dialog and carries the caller's choices through it. Execute copies the
 * choices into a fresh printer, builds the dialog on that printer, sets the page limits on the
 * dialog, and after acceptance reads the result back from the printer. A cancelled dialog leaves
 * the caller's choices as they were.
 */
#include "platform/backend/QtPrintDialogDriver.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

#include "platform/backend/QtConvert.h"
#include "platform/backend/QtRuntime.h"

namespace {

QString PresetPrinterName(const PrintDialogChoices& choices) {
    // An index outside the list selects the system's default printer. TakeChoices stores -1 for a
    // printer the list does not hold, so passing the same choices in again ends here too.
    int32_t index = choices.PrinterIndex;
    if (index >= 0 && index < static_cast<int32_t>(choices.Printers.size())) return ToQString(choices.Printers[index]);
    return QPrinterInfo::defaultPrinterName();
}

// The dialog reads the printer's state when it is made, so the printer is
// preset before it.
void PresetPrinter(QPrinter& printer, const PrintDialogChoices& choices) {
    QString name = PresetPrinterName(choices);
    // The name is empty when the system has no default printer; the printer then keeps what its
    // constructor chose.
    if (!name.isEmpty()) printer.setPrinterName(name);
    printer.setCopyCount(std::max<int32_t>(1, choices.Copies));
    printer.setPageOrientation(choices.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void PresetDialog(QPrintDialog& dialog, const PrintDialogChoices& choices) {
    // Printing to a file is no printer of the list; the report prints no
    // selection and has no current page of its own.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    int32_t first = std::max<int32_t>(1, choices.MinPage);
    // A MaxPage below the first page turns the range off: MinPage 0 and MaxPage 0 give first 1 and
    // no range, while MaxPage 5 offers pages 1 to 5.
    bool offersRange = choices.MaxPage >= first;
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, offersRange);
    if (!offersRange) return;
    dialog.setMinMax(first, choices.MaxPage);
    // A preset range is applied only when it lies wholly within the limits; 0 to 0 fails the first
    // test.
    if (choices.FromPage >= first && choices.ToPage >= choices.FromPage && choices.ToPage <= choices.MaxPage)
        dialog.setFromTo(choices.FromPage, choices.ToPage);
}

void TakeChoices(const QPrinter& printer, PrintDialogChoices& choices) {
    choices.Copies = printer.copyCount();
    std::string name = FromQString(printer.printerName());
    auto found = std::find(choices.Printers.begin(), choices.Printers.end(), name);
    choices.PrinterIndex =
        found == choices.Printers.end() ? -1 : static_cast<int32_t>(found - choices.Printers.begin());
    choices.Orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
    choices.PageRangeChosen = printer.printRange() == QPrinter::PageRange;
    choices.FromPage = choices.PageRangeChosen ? printer.fromPage() : 0;
    choices.ToPage = choices.PageRangeChosen ? printer.toPage() : 0;
}

}  // namespace

bool QtPrintDialogDriver::Execute(PrintDialogChoices& choices) {
    EnsureToolkitApplication();
    QPrinter printer(QPrinter::HighResolution);
    PresetPrinter(printer, choices);
    QPrintDialog dialog(&printer);
    PresetDialog(dialog, choices);
    if (dialog.exec() != QDialog::Accepted) return false;
    TakeChoices(printer, choices);
    return true;
}
