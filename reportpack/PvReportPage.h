#pragma once

#include <cstdint>

#include "platform/classlib/Printer.h"
#include "printing/PaperFormats.h"

// The report's page: paper, orientation and, in tenths of a millimetre, its
// size and margins. Width and Length reach the report printer only for a
// custom paper format; the margins place the bands on the page.
class TPvReportPage {
public:
    TPvPaperSize PaperSize = A4;
    TPrinterOrientation Orientation = poPortrait;
    int32_t Columns = 1;
    long double BottomMargin = 100;
    long double Length = 2970;
    long double TopMargin = 100;
    long double Width = 2100;
    long double LeftMargin = 100;
    long double RightMargin = 100;
    long double ColumnSpace = 0;
};
