#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/classlib/Exception.h"
#include "platform/winapi/DeviceContext.h"
#include "platform/winapi/GlobalMemory.h"

class TCanvas;
class PrintDriver;

enum TPrinterOrientation : uint8_t { poPortrait = 0, poLandscape = 1 };

// Errors of the printer object: "Printer index out of range", "Printing in
// progress", "Printer is not currently printing".
class EPrinter : public Exception {
public:
    using Exception::Exception;
};

// The class library's printer object: one installed printer at a time, its
// device mode, and one print job at a time drawn on its canvas. What stands
// behind it is the print driver installed when it was made (PrintDriver.h).
class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // Names of the installed printers, as the driver listed them when the
    // object first asked.
    const std::vector<std::string>& Printers();
    // The chosen printer's index in Printers, the default printer's while
    // none was chosen: the first printer's when the driver names no default
    // or one that is not in the list, -1 without printers. Setting -1 takes
    // the default printer; "Printer index out of range" for an index outside the list,
    // "Printing in progress" while a job is open. Changing the printer drops
    // the device mode.
    int32_t PrinterIndex();
    void SetPrinterIndex(int32_t index);

    // Fills the three buffers (NUL-terminated, at most size bytes each) and
    // gives the printer's device-mode handle, 0 when the driver has none.
    // The handle belongs to the printer object.
    void GetPrinter(char* device, char* driver, char* port, HGLOBAL& deviceMode, size_t size = 128);
    // Takes the printer by device name and the device mode for its next
    // jobs (the handle then belongs to the printer object); handle 0 drops
    // its own device mode, and the driver's default one is taken when next
    // asked. "Printer index out of range" for a name not in the list.
    void SetPrinter(const char* device, const char* driver, const char* port, HGLOBAL deviceMode);

    // The printer's device context: GetDeviceCaps, Escape and StartPage on
    // the chosen printer with the device mode in force.
    HDC Handle();
    // Title of the next print job.
    std::string Title;
    bool Printing() const;
    // Starts a job with the device mode in force and begins its first sheet.
    void BeginDoc();
    // Ends the sheet and begins the next one.
    void NewPage();
    // Ends the last sheet and hands the job over for printing.
    void EndDoc();
    // Discards the job: nothing of it is printed.
    void Abort();
    bool Aborted() const;
    // Draws on the sheet being printed; draws nothing outside a job.
    TCanvas* Canvas();
    // The printable area in device pixels (HORZRES, VERTRES).
    int32_t PageWidth();
    int32_t PageHeight();
    // Sheets begun in the current or last job.
    int32_t PageNumber() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The class library's shared printer object, made on first use on the
// installed driver; installing another driver replaces it.
TPrinter* Printer();
