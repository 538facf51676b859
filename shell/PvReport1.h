#pragma once

#include "reportpack/PvReport.h"

// The program's report: no bands, no data, nothing printed. What it is
// comes from its stored settings.
class TPvReport1 : public TPvReport {
public:
    explicit TPvReport1(TComponent* owner);
};

// The one report of the program, made by the program's start and owned by
// the application object.
extern TPvReport1* PvReport1;
