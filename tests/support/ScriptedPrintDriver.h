#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/classlib/CanvasPainter.h"
#include "platform/classlib/PrintDriver.h"

// A printer as a test describes it.
struct ScriptedPrinter {
    std::string Name;
    std::string Driver = "Scripted";
    std::string Port = "FILE:";
    // What the driver gives as the default device mode; none: it has none.
    std::optional<DEVMODEA> DeviceMode = DEVMODEA{};
    // How many asks for the device mode give none before it is given.
    int32_t DeviceModeRefusals = 0;
    PrinterGeometry Page{600, 600, 4760, 6816, 4960, 7016, 100, 100};
    std::set<int32_t> Escapes{GETPHYSPAGESIZE, GETPRINTINGOFFSET};
    // Escapes that are offered but fail when called.
    std::set<int32_t> FailingEscapes;
    // None: the driver cannot tell its paper list.
    std::optional<std::vector<WORD>> Papers = std::vector<WORD>{1, 9, 256};
};

// One sheet of a job, as the calls drawn on it, e.g. "Rectangle 0 0 10 10".
struct ScriptedSheet {
    std::vector<std::string> Calls;
};

struct ScriptedJob {
    std::string Printer;
    std::string Title;
    // The device mode in force when the job started; none when there was none.
    std::optional<DEVMODEA> DeviceMode;
    std::vector<ScriptedSheet> Sheets;
    bool Ended = false;
    bool Aborted = false;
};

// A print driver whose printers the test describes and which records every
// job. Errors: an operation named in Errors ("DeviceMode", "Geometry",
// "PaperNumbers", "StartJob", "NewSheet", "End") raises an Exception with
// the text given.
class ScriptedPrintDriver : public PrintDriver {
public:
    std::vector<ScriptedPrinter> Printers;
    int32_t Default = 0;
    std::map<std::string, std::string> Errors;
    std::vector<ScriptedJob> Jobs;
    // How often each operation was asked, by the names of Errors.
    std::map<std::string, int32_t> Asked;

    ScriptedPrinter& Add(const std::string& name);
    ScriptedPrinter* Find(const std::string& name);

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

    void Fail(const std::string& operation);
};

// A device mode that offers the given members, with the values a printer
// driver would start with: portrait A4, one copy, source 7 (automatic).
DEVMODEA MakeDeviceMode(DWORD fields);

// Installs a new scripted driver for the process and gives it; it stays
// alive as long as printer objects made on it do.
ScriptedPrintDriver& InstallScriptedPrintDriver();
