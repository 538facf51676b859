#pragma once

#include <memory>
#include <string>

#include "platform/classlib/Object.h"

class TPvPrinter;

// The base of export filters: what the save dialog makes for a filter entry
// and hands through the printer's export hook to the report component.
class TReportExportFilter : public TObject {
public:
    TReportExportFilter() = default;

    TPvPrinter* ExportPrinter = nullptr;
    bool FilterStarted = false;
    std::string ExportFileName;
    TObject* ExportReport = nullptr;
};

// A class reference to TReportExportFilter or a class derived from it: the
// filter's CreateForFile constructor.
using TReportExportFilterClass = std::unique_ptr<TReportExportFilter> (*)(const std::string& FileName);

// CreateForFile of filter class T: a new filter for the file, not started,
// with no report and no printer yet.
template <class T>
std::unique_ptr<TReportExportFilter> CreateForFile(const std::string& FileName) {
    auto filter = std::make_unique<T>();
    filter->ExportFileName = FileName;
    filter->ExportReport = nullptr;
    filter->FilterStarted = false;
    return filter;
}
