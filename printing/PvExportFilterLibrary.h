#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/classlib/Object.h"
#include "printing/ReportExportFilter.h"

// One registered export filter.
class TExportFilterEntry : public TObject {
public:
    TReportExportFilterClass FilterClass = nullptr;
    std::string FilterDescription;
    std::string FileExtension;  // without the dot
};

// The registered export filters, in the order the save dialog lists them
// after the report-file entry.
class TPvExportFilterLibrary : public TObject {
public:
    TPvExportFilterLibrary() = default;
    ~TPvExportFilterLibrary() override;

    std::vector<std::unique_ptr<TExportFilterEntry>> FilterEntries;

    // The save dialog's filter text: index 1 is the report file, index k
    // (2 and up) entry k - 2.
    std::string BuildSaveFilter() const;
};
