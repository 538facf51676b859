#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/winapi/DevMode.h"
#include "platform/winapi/WinTypes.h"

inline constexpr WORD DC_PAPERS = 2;

// What answers the spooler's questions about a printer; the class library
// installs one for its print driver.
class SpoolerService {
public:
    virtual ~SpoolerService() = default;
    // The driver's paper numbers for the printer, or a count below zero when
    // it cannot give them.
    virtual int32_t PaperNumbers(const char* device, const char* port, const DEVMODEA* devMode,
                                 std::vector<WORD>& papers) = 0;
};

// The service stays the caller's; none makes every question fail.
void SetSpoolerService(SpoolerService* service);

// DC_PAPERS: without output, the number of paper numbers; with output, the
// numbers as 16-bit entries, at most outputEntries of them. Gives the number
// of entries the driver has, or -1 when it cannot tell; an unknown
// capability gives -1.
int32_t DeviceCapabilitiesA(const char* device, const char* port, WORD capability, char* output,
                            const DEVMODEA* devMode, size_t outputEntries);
