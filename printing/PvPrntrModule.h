#pragma once

#include "printing/PvExportFilterLibrary.h"
#include "printing/PvPreviewInterface.h"

// The page-printing module's globals, made at its start and released at its
// end. The module starts after the class library and before the preview,
// the report component and the program's form.
extern TPvExportFilterLibrary* ExportFilters;
// The class from which every report printer makes its preview factory; set
// at module start and left alone afterwards.
extern TPvPreviewInterfaceClass PreviewInterfaceClass;

// The printer module knows no preview window of its own (it depends on
// nothing of the preview), so whoever starts the modules hands it the
// standard factory's class. The program's start does, first of all:
//     StartPvPrntrModule(&CreatePreviewInterface<TPvStandardPreviewInterface>);
void StartPvPrntrModule(TPvPreviewInterfaceClass standardPreview);
void EndPvPrntrModule();
