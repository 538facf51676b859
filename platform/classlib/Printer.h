#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/winapi/DeviceContext.h"
#include "platform/winapi/GlobalMemory.h"

class TCanvas;
class PrintDriver;

enum TPrinterOrientation : uint8_t { poPortrait = 0, poLandscape = 1 };

// The class library's printer object: one installed printer at a time, its
// device mode, and one print job at a time drawn on its canvas. What stands
// behind it is a print driver (CUPS, or the scripted driver of the tests).
class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // Names of the installed printers.
    const std::vector<std::string>& Printers();
    // -1 is the default printer. "Printer index out of range" for an index
    // outside the list, "Printing in progress" while a job is open.
    int32_t PrinterIndex();
    void SetPrinterIndex(int32_t index);

    // Fills the three buffers (NUL-terminated, at most size bytes each) and
    // gives the printer's device-mode handle (0 when it has none).
    void GetPrinter(char* device, char* driver, char* port, HGLOBAL& deviceMode, size_t size = 128);
    // Takes the printer by name and the device mode for its next job;
    // handle 0 drops its own device mode and takes the driver's default.
    void SetPrinter(const char* device, const char* driver, const char* port, HGLOBAL deviceMode);

    HDC Handle();
    std::string Title;
    bool Printing() const;
    void BeginDoc();
    void NewPage();
    void EndDoc();
    void Abort();
    bool Aborted() const;
    TCanvas* Canvas();
    int32_t PageWidth();
    int32_t PageHeight();
    int32_t PageNumber() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The class library's shared printer object.
TPrinter* Printer();
