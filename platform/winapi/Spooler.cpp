/*
 * Answers paper-number questions through the installed service, which must stay alive until it is
 * replaced or set to null.
 */
#include "platform/winapi/Spooler.h"

#include <algorithm>
#include <cstring>

namespace {
SpoolerService* installed = nullptr;
}

void SetSpoolerService(SpoolerService* service) { installed = service; }

int32_t DeviceCapabilitiesA(const char* device, const char* port, WORD capability, char* output,
                            const DEVMODEA* devMode, size_t outputEntries) {
    if (!installed || capability != DC_PAPERS) return -1;
    std::vector<WORD> papers;
    int32_t count = installed->PaperNumbers(device, port, devMode, papers);
    if (count < 0) return -1;
    if (output) {
        // With room for 10 of 14 numbers, 10 are copied but 14 is returned, which tells the caller
        // that the list was cut.
        size_t entries = std::min({outputEntries, papers.size(), static_cast<size_t>(count)});
        std::memcpy(output, papers.data(), entries * sizeof(WORD));
    }
    return count;
}
