#include "printing/PvExportFilterLibrary.h"

#include "printing/PvStrings.h"

TPvExportFilterLibrary::~TPvExportFilterLibrary() {
    for (auto& entry : FilterEntries) entry.reset();
}

std::string TPvExportFilterLibrary::BuildSaveFilter() const {
    // The report-file entry has no blank before its pattern; the filter
    // entries do.
    std::string text = std::string(PvText::ReportFileDescription) + "(*." + "PVX" + ")|*." + "PVX";
    for (const auto& entry : FilterEntries)
        text += "|" + entry->FilterDescription + " (*." + entry->FileExtension + ")|*." + entry->FileExtension;
    return text;
}
