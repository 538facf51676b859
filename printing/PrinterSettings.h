#pragma once

#include <array>
#include <cstdint>

#include "platform/classlib/Object.h"
#include "platform/classlib/Printer.h"
#include "platform/winapi/DevMode.h"
#include "platform/winapi/WinTypes.h"
#include "printing/PaperFormats.h"

// Which formats the driver offers, one flag for each format from Letter to
// Custom; Default has no flag and never reads as offered.
class TPaperFormatFlags {
public:
    bool operator[](TPvPaperSize format) const;
    void Set(TPvPaperSize format);
    void Clear() { flags_.fill(false); }

private:
    std::array<bool, PaperSizeCount - 1> flags_{};
};

// One printer object described in the report printer's terms: paper format,
// sheet size, orientation, source, copies, double-sided printing, resolution
// and unprintable margins. Read from the driver, written into the device
// mode before a job. Setters refuse silently what the driver cannot take.
class TPrinterSettings : public TObject {
public:
    TPrinterSettings();
    ~TPrinterSettings() override;
    TPrinterSettings(const TPrinterSettings&) = delete;
    TPrinterSettings& operator=(const TPrinterSettings&) = delete;

    std::array<char, 128> DeviceName{};
    std::array<char, 128> DriverName{};
    std::array<char, 128> PortName{};
    // The printer object's device mode; it belongs to the printer object.
    HGLOBAL DevModeHandle = 0;
    // The device mode as last locked; only used while DevModeHandle is live.
    DEVMODEA* DevModeData = nullptr;
    int32_t CopyCount = 0;
    bool DoubleSided = false;
    uint8_t PaperOrientation = poPortrait;
    TPvBin PaperBin = First;
    TPvPaperSize PaperFormat = A4;
    TPaperFormatFlags SupportsPaperFormat;
    int32_t StoredSheetWidth = 0;
    int32_t StoredSheetLength = 0;
    int32_t ResolutionX = 0;
    int32_t ResolutionY = 0;
    int32_t UnprintableTop = 0;
    int32_t UnprintableLeft = 0;

    void SetCopyCount(int32_t value);
    void SetPaperOrientation(uint8_t value);
    void SetPaperBin(TPvBin value);
    void SetPaperFormat(TPvPaperSize value);
    int32_t SheetWidth() const;
    void SetSheetWidth(int32_t value);
    int32_t SheetLength() const;
    void SetSheetLength(int32_t value);
    // Binds the printer object (not owned; none unbinds) and reads it at once
    // when it lists at least one printer.
    void SetPrinterObject(TPrinter* printer);

    bool DriverSupports(DWORD bits) const;
    void AddFieldBits(DWORD bits);
    void ReadFromDevice();
    void WriteToDevice();

private:
    class DeviceModeLock;
    // The device mode, when one is known and its memory still lives.
    DEVMODEA* DeviceMode() const;
    void FetchPrinter();
    void LockDeviceMode();
    void UnlockDeviceMode();
    void ReadCopies();
    void ReadSource();
    void ReadDuplex();
    void ReadMargins(HDC dc);
    void ReadPaperFormat();
    void ReadSheetSize(HDC dc);
    void ReadPaperList();
    void WriteDuplex(DEVMODEA& mode);

    TPrinter* PrinterObject = nullptr;
};

// Makes the printer object give up its device mode and take the driver's
// default one for the same printer.
void ResetDeviceMode(TPrinter* printer);
