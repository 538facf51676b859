#include "shell/PvReport1.h"

TPvReport1* PvReport1 = nullptr;

namespace {

// The report's stored settings, in the order they are stored. Its frame,
// font, expression functions, grid, units and zoom shape bands that this
// report does not have, so only the settings that reach a printer are kept.
void ReadStoredSettings(TPvReport1& report) {
    report.Name = "PvReport1";
    // The design size of the report's page panel: A4 at 96 pixels per inch.
    report.SetBounds(0, 0, 794, 1123);
    report.Options = {FirstPageHeader, LastPageFooter};
    report.Page.Columns = 1;
    report.Page.Orientation = poPortrait;
    report.Page.PaperSize = A4;
    report.Page.BottomMargin = 100;
    report.Page.Length = 2970;
    report.Page.TopMargin = 100;
    report.Page.Width = 2100;
    report.Page.LeftMargin = 100;
    report.Page.RightMargin = 100;
    report.Page.ColumnSpace = 0;
    report.PrinterSettings->Copies = 1;
    report.PrinterSettings->Duplex = false;
    report.PrinterSettings->FirstPage = 0;
    report.PrinterSettings->LastPage = 0;
    report.PrinterSettings->OutputBin = Auto;
}

}  // namespace

TPvReport1::TPvReport1(TComponent* owner) : TPvReport(owner) { ReadStoredSettings(*this); }
