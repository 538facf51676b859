#include "printing/PrinterSettings.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "platform/winapi/DeviceContext.h"
#include "platform/winapi/GlobalMemory.h"
#include "platform/winapi/Spooler.h"

namespace {

int16_t Low16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// Device pixels at the given resolution to tenths of a millimetre: the
// quotient first, then the product, rounded half to even. A resolution the
// device could not give yields no length rather than a division by zero.
int32_t PixelsToTenths(int32_t pixels, int32_t pixelsPerInch) {
    if (pixelsPerInch <= 0) return 0;
    long double tenths = std::nearbyintl(static_cast<long double>(pixels) / pixelsPerInch * 254.0L);
    constexpr long double low = std::numeric_limits<int32_t>::min();
    constexpr long double high = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(tenths < low ? low : tenths > high ? high : tenths);
}

// The point that a device escape yields, none when the escape is not
// supported or fails.
std::optional<POINT> PointEscape(HDC dc, int32_t escape) {
    uint16_t asked = static_cast<uint16_t>(escape);
    if (Escape(dc, QUERYESCSUPPORT, sizeof asked, &asked, nullptr) <= 0) return std::nullopt;
    POINT point;
    if (Escape(dc, escape, 0, nullptr, &point) <= 0) return std::nullopt;
    return point;
}

}  // namespace

bool TPaperFormatFlags::operator[](TPvPaperSize format) const {
    if (format < Letter || format > Custom) return false;
    return flags_[format - Letter];
}

void TPaperFormatFlags::Set(TPvPaperSize format) {
    if (format >= Letter && format <= Custom) flags_[format - Letter] = true;
}

// Unlocks the device mode on every way out of a read or a write.
class TPrinterSettings::DeviceModeLock {
public:
    explicit DeviceModeLock(TPrinterSettings& settings) : settings_(settings) {}
    ~DeviceModeLock() { settings_.UnlockDeviceMode(); }
    DeviceModeLock(const DeviceModeLock&) = delete;
    DeviceModeLock& operator=(const DeviceModeLock&) = delete;

private:
    TPrinterSettings& settings_;
};

TPrinterSettings::TPrinterSettings() = default;
TPrinterSettings::~TPrinterSettings() = default;

DEVMODEA* TPrinterSettings::DeviceMode() const {
    if (!DevModeData || DevModeHandle == 0 || GlobalSize(DevModeHandle) < sizeof(DEVMODEA)) return nullptr;
    return DevModeData;
}

bool TPrinterSettings::DriverSupports(DWORD bits) const {
    const DEVMODEA* mode = DeviceMode();
    return PrinterObject && mode && (mode->dmFields & bits) == bits;
}

void TPrinterSettings::AddFieldBits(DWORD bits) {
    if (DEVMODEA* mode = DeviceMode()) mode->dmFields |= bits;
}

void TPrinterSettings::SetCopyCount(int32_t value) {
    if (DriverSupports(DM_COPIES)) CopyCount = value;
}

void TPrinterSettings::SetPaperOrientation(uint8_t value) {
    if (DriverSupports(DM_ORIENTATION)) PaperOrientation = value;
}

void TPrinterSettings::SetPaperBin(TPvBin value) {
    if (DriverSupports(DM_DEFAULTSOURCE)) PaperBin = value;
}

void TPrinterSettings::SetPaperFormat(TPvPaperSize value) {
    if (value == Default || SupportsPaperFormat[value]) PaperFormat = value;
}

int32_t TPrinterSettings::SheetWidth() const {
    if (PaperFormat == Default || PaperFormat == Custom) return StoredSheetWidth;
    return PaperWidthTenths(PaperFormat);
}

void TPrinterSettings::SetSheetWidth(int32_t value) {
    if (PaperFormat == Custom) StoredSheetWidth = value;
}

int32_t TPrinterSettings::SheetLength() const {
    if (PaperFormat == Default || PaperFormat == Custom) return StoredSheetLength;
    return PaperLengthTenths(PaperFormat);
}

void TPrinterSettings::SetSheetLength(int32_t value) {
    if (PaperFormat == Custom) StoredSheetLength = value;
}

void TPrinterSettings::SetPrinterObject(TPrinter* printer) {
    PrinterObject = printer;
    if (printer && !printer->Printers().empty()) ReadFromDevice();
}

void TPrinterSettings::FetchPrinter() {
    PrinterObject->GetPrinter(DeviceName.data(), DriverName.data(), PortName.data(), DevModeHandle,
                              DeviceName.size());
}

void TPrinterSettings::LockDeviceMode() {
    DevModeData = DevModeHandle == 0 ? nullptr : static_cast<DEVMODEA*>(GlobalLock(DevModeHandle));
    if (!DeviceMode()) DevModeData = nullptr;
}

void TPrinterSettings::UnlockDeviceMode() {
    if (DevModeHandle != 0) GlobalUnlock(DevModeHandle);
}

void TPrinterSettings::ReadFromDevice() {
    if (!PrinterObject) return;
    FetchPrinter();
    // A printer object may make its device mode only when first asked.
    if (DevModeHandle == 0) FetchPrinter();
    LockDeviceMode();
    DeviceModeLock unlock(*this);
    HDC dc = PrinterObject->Handle();
    ResolutionX = GetDeviceCaps(dc, LOGPIXELSX);
    ResolutionY = GetDeviceCaps(dc, LOGPIXELSY);
    ReadCopies();
    ReadSource();
    ReadDuplex();
    ReadMargins(dc);
    ReadPaperFormat();
    ReadSheetSize(dc);
    ReadPaperList();
}

void TPrinterSettings::ReadCopies() { CopyCount = DriverSupports(DM_COPIES) ? DeviceMode()->dmCopies : 1; }

void TPrinterSettings::ReadSource() {
    PaperBin = First;
    if (!DriverSupports(DM_DEFAULTSOURCE)) return;
    if (std::optional<TPvBin> bin = BinFromCode(DeviceMode()->dmDefaultSource)) PaperBin = *bin;
}

void TPrinterSettings::ReadDuplex() {
    DoubleSided = DriverSupports(DM_DUPLEX) && DeviceMode()->dmDuplex != DMDUP_SIMPLEX;
}

void TPrinterSettings::ReadMargins(HDC dc) {
    std::optional<POINT> offset = PointEscape(dc, GETPRINTINGOFFSET);
    UnprintableLeft = offset ? PixelsToTenths(offset->x, ResolutionX) : 0;
    UnprintableTop = offset ? PixelsToTenths(offset->y, ResolutionY) : 0;
}

void TPrinterSettings::ReadPaperFormat() {
    // Taken as the driver reports it, before the flags of the offered
    // formats are known.
    PaperFormat = Default;
    if (!DriverSupports(DM_PAPERSIZE)) return;
    if (std::optional<TPvPaperSize> format = PaperSizeFromCode(DeviceMode()->dmPaperSize)) PaperFormat = *format;
}

void TPrinterSettings::ReadSheetSize(HDC dc) {
    std::optional<POINT> size = PointEscape(dc, GETPHYSPAGESIZE);
    StoredSheetWidth = size ? PixelsToTenths(size->x, ResolutionX) : 0;
    StoredSheetLength = size ? PixelsToTenths(size->y, ResolutionY) : 0;
}

void TPrinterSettings::ReadPaperList() {
    const DEVMODEA* mode = DeviceMode();
    int32_t count = DeviceCapabilitiesA(DeviceName.data(), PortName.data(), DC_PAPERS, nullptr, mode, 0);
    std::vector<WORD> papers(count > 0 ? static_cast<size_t>(count) : 0, 0);
    SupportsPaperFormat.Clear();
    if (!papers.empty()) {
        DeviceCapabilitiesA(DeviceName.data(), PortName.data(), DC_PAPERS, reinterpret_cast<char*>(papers.data()),
                            mode, papers.size());
    }
    for (WORD paper : papers) {
        std::optional<TPvPaperSize> format = PaperSizeFromCode(paper);
        if (format && *format != Default) SupportsPaperFormat.Set(*format);
    }
    SupportsPaperFormat.Set(Custom);
}

void TPrinterSettings::WriteToDevice() {
    if (!PrinterObject) return;
    FetchPrinter();
    LockDeviceMode();
    DeviceModeLock unlock(*this);
    DEVMODEA* mode = DeviceMode();
    if (!mode) return;
    if (PaperFormat == Custom) {
        if (DriverSupports(DM_PAPERLENGTH)) {
            AddFieldBits(DM_PAPERLENGTH);
            mode->dmPaperLength = Low16(SheetLength());
        }
        if (DriverSupports(DM_PAPERWIDTH)) {
            AddFieldBits(DM_PAPERWIDTH);
            mode->dmPaperWidth = Low16(SheetWidth());
        }
    }
    if (DoubleSided) WriteDuplex(*mode);
    if (DriverSupports(DM_PAPERSIZE) && PaperFormat != Default) {
        AddFieldBits(DM_PAPERSIZE);
        mode->dmPaperSize = Low16(PaperSizeCode(PaperFormat));
    }
    AddFieldBits(DM_COPIES);
    mode->dmCopies = Low16(CopyCount);
    AddFieldBits(DM_DEFAULTSOURCE);
    // A driver-specific source (from 256 up) keeps its high bit.
    mode->dmDefaultSource = Low16(BinCode(PaperBin) | (mode->dmDefaultSource & 0x100));
    AddFieldBits(DM_ORIENTATION);
    mode->dmOrientation = PaperOrientation == poPortrait ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
    PrinterObject->SetPrinter(DeviceName.data(), DriverName.data(), PortName.data(), DevModeHandle);
}

// The binding edge the device mode holds stays, so that the back sides come
// out as the printer was set up to turn them. Only a wish for both sides
// that found no edge takes one: the edge that keeps the back of each page
// upright, the long one for portrait pages and the short one for landscape.
void TPrinterSettings::WriteDuplex(DEVMODEA& mode) {
    AddFieldBits(DM_DUPLEX);
    if (mode.dmDuplex == DMDUP_VERTICAL || mode.dmDuplex == DMDUP_HORIZONTAL) return;
    mode.dmDuplex = PaperOrientation == poPortrait ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
}

void ResetDeviceMode(TPrinter* printer) {
    char device[256];
    char driver[256];
    char port[256];
    HGLOBAL handle = 0;
    printer->GetPrinter(device, driver, port, handle, sizeof device);
    printer->SetPrinter(device, driver, port, 0);
}
