/*
 * Constructs the settings with the defaults their class declares inline.
 */
#include "printing/PvPrinterSettings.h"

TPvPrinterSettings::TPvPrinterSettings() = default;
