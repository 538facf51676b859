#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/winapi/DevMode.h"
#include "platform/winapi/DeviceContext.h"

class CanvasPainter;

// A printer's page in device pixels, for the device mode in force: the
// resolution, the printable area (where drawing starts at 0, 0), the whole
// sheet and where the printable area lies on it.
struct PrinterGeometry {
    int32_t ResolutionX = 0;
    int32_t ResolutionY = 0;
    int32_t PageWidth = 0;
    int32_t PageHeight = 0;
    int32_t PhysicalWidth = 0;
    int32_t PhysicalHeight = 0;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
};

// One print job: a run of sheets, each drawn through the painter of the
// sheet. A job that is destroyed without End is discarded.
class PrintJob {
public:
    virtual ~PrintJob() = default;
    // The painter of the sheet being drawn; it changes with NewSheet.
    virtual CanvasPainter* Painter() = 0;
    // Ends the sheet and begins the next one.
    virtual void NewSheet() = 0;
    // Ends the last sheet and hands the job over for printing.
    virtual void End() = 0;
    // Discards the job: nothing of it is printed.
    virtual void Abort() = 0;
};

// What the printer object stands on: the installed printers, their device
// modes, their pages and their print jobs. Printers are named as the list
// names them; a device mode given is the one in force, or none.
class PrintDriver {
public:
    virtual ~PrintDriver() = default;

    virtual std::vector<std::string> PrinterNames() = 0;
    // Index of the default printer in PrinterNames, -1 when there is none.
    virtual int32_t DefaultPrinter() = 0;
    virtual std::string DriverName(const std::string& printer) = 0;
    virtual std::string PortName(const std::string& printer) = 0;
    // The driver's default device mode for the printer, none when it has none.
    virtual std::optional<DEVMODEA> DefaultDeviceMode(const std::string& printer) = 0;

    virtual PrinterGeometry Geometry(const std::string& printer, const DEVMODEA* mode) = 0;
    virtual bool SupportsEscape(const std::string& printer, int32_t escape) = 0;
    // GETPHYSPAGESIZE and GETPRINTINGOFFSET: > 0 with the point filled, 0
    // when not supported, < 0 when the call failed.
    virtual int32_t PointEscape(const std::string& printer, const DEVMODEA* mode, int32_t escape, POINT& result) = 0;
    // The paper numbers the printer offers; a count below zero when the
    // driver cannot tell.
    virtual int32_t PaperNumbers(const std::string& printer, const DEVMODEA* mode, std::vector<WORD>& papers) = 0;

    // Starts a job with its first sheet begun.
    virtual std::unique_ptr<PrintJob> StartJob(const std::string& printer, const DEVMODEA* mode,
                                               const std::string& title) = 0;
};

// Installs the driver for the process: the shared printer object and every
// printer object made afterwards stand on it (objects made before keep the
// driver they were made with). Without one installed, CUPS is used.
void SetPrintDriver(std::unique_ptr<PrintDriver> driver);
std::shared_ptr<PrintDriver> InstalledPrintDriver();
