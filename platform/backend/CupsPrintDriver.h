#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/classlib/PrintDriver.h"

// The installed CUPS printers through the toolkit's print support: the
// printer list, each printer's default page, its paper list as Windows paper
// numbers, its resolution and printable area. A job is drawn into a PDF at
// the printer's resolution and handed to the printer's queue when it ends,
// with the device mode's paper, orientation, copies, duplex and source.
class CupsPrintDriver : public PrintDriver {
public:
    CupsPrintDriver();
    ~CupsPrintDriver() override;

    std::vector<std::string> PrinterNames() override;
    int32_t DefaultPrinter() override;
    std::string DriverName(const std::string& printer) override;
    std::string PortName(const std::string& printer) override;
    std::optional<DEVMODEA> DefaultDeviceMode(const std::string& printer) override;
    PrinterGeometry Geometry(const std::string& printer, const DEVMODEA* mode) override;
    bool SupportsEscape(const std::string& printer, int32_t escape) override;
    int32_t PointEscape(const std::string& printer, const DEVMODEA* mode, int32_t escape, POINT& result) override;
    int32_t PaperNumbers(const std::string& printer, const DEVMODEA* mode, std::vector<WORD>& papers) override;
    std::unique_ptr<PrintJob> StartJob(const std::string& printer, const DEVMODEA* mode,
                                       const std::string& title) override;

private:
    int32_t Resolution(const std::string& printer);

    // Asking a queue is a round trip to the scheduler; what a printer's
    // geometry and resolution are stays the same for the driver's life.
    std::map<std::string, PrinterGeometry> geometries_;
    std::map<std::string, int32_t> resolutions_;
};
