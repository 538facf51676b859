#pragma once

#include "printing/PvExportFilterLibrary.h"

// The page-printing module's globals, made at its start and released at its
// end. The module starts after the class library and before the preview,
// the report component and the program's form.
extern TPvExportFilterLibrary* ExportFilters;

void StartPvPrntrModule();
void EndPvPrntrModule();
