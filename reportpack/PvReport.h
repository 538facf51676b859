#pragma once

#include "reportpack/CustomPvReport.h"

// The report component that reports are made from.
class TPvReport : public TCustomPvReport {
public:
    using TCustomPvReport::TCustomPvReport;
};
