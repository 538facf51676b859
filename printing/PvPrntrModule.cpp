#include "printing/PvPrntrModule.h"

#include <memory>

namespace {
std::unique_ptr<TPvExportFilterLibrary> TheExportFilters;
}

TPvExportFilterLibrary* ExportFilters = nullptr;

void StartPvPrntrModule() {
    // The preview factory's class reference is set first, ahead of the
    // export filters, once the preview module provides it.
    TheExportFilters = std::make_unique<TPvExportFilterLibrary>();
    ExportFilters = TheExportFilters.get();
}

void EndPvPrntrModule() {
    ExportFilters = nullptr;
    TheExportFilters.reset();
}
