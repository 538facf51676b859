#include "printing/PvPrntrModule.h"

#include <memory>

namespace {
std::unique_ptr<TPvExportFilterLibrary> TheExportFilters;
}

TPvExportFilterLibrary* ExportFilters = nullptr;
TPvPreviewInterfaceClass PreviewInterfaceClass = nullptr;

void StartPvPrntrModule(TPvPreviewInterfaceClass standardPreview) {
    PreviewInterfaceClass = standardPreview;
    TheExportFilters = std::make_unique<TPvExportFilterLibrary>();
    ExportFilters = TheExportFilters.get();
}

void EndPvPrntrModule() {
    // The class reference needs no release and stays for the program's end.
    ExportFilters = nullptr;
    TheExportFilters.reset();
}
