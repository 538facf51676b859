/*
 * Implements the printer object on top of an installed print driver, with CUPS as the fallback.
 * State holds the chosen printer, its device mode, the running job and the canvas, and it also
 * answers the questions put to the printer's device context. BeginDoc moves a job into State,
 * NewPage advances it, and EndDoc or Abort takes it out again; the canvas is bound anew at each
 * step. Choosing a printer is refused while a job runs.
 */
#include "platform/classlib/Printer.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/backend/CupsPrintDriver.h"
#include "platform/classlib/Canvas.h"
#include "platform/classlib/PrintDriver.h"
#include "platform/classlib/StringTable.h"
#include "platform/winapi/Spooler.h"

namespace {

std::shared_ptr<PrintDriver>& DriverSlot() {
    static std::shared_ptr<PrintDriver> driver;
    return driver;
}

std::unique_ptr<TPrinter>& SharedPrinter() {
    static std::unique_ptr<TPrinter> printer;
    return printer;
}

// The spooler's questions go to the driver installed at the time.
class DriverSpooler : public SpoolerService {
public:
    // The driver is looked up for each question, so a newly installed one answers at once. A null
    // device is asked for as an empty name.
    int32_t PaperNumbers(const char* device, const char* /*port*/, const DEVMODEA* devMode,
                         std::vector<WORD>& papers) override {
        return InstalledPrintDriver()->PaperNumbers(device ? device : "", devMode, papers);
    }
};

// The service is static because the spooler keeps a pointer to it; installing again registers the
// same object.
void InstallSpooler() {
    static DriverSpooler spooler;
    SetSpoolerService(&spooler);
}

// Cuts a name that does not fit and still ends it with a zero: a buffer of 8 takes at most 7 bytes
// of the name. A null buffer is skipped, so callers may leave out what they do not need.
void CopyName(char* buffer, const std::string& name, size_t size) {
    if (!buffer || size == 0) return;
    size_t length = std::min(name.size(), size - 1);
    std::memcpy(buffer, name.data(), length);
    buffer[length] = '\0';
}

// A copy of the device mode behind a handle, none when the handle holds no
// live device mode.
std::optional<DEVMODEA> ReadDeviceMode(HGLOBAL handle) {
    // A block smaller than the structure is refused here, since the copy below reads the full
    // size.
    if (handle == 0 || GlobalSize(handle) < sizeof(DEVMODEA)) return std::nullopt;
    void* memory = GlobalLock(handle);
    if (!memory) return std::nullopt;
    DEVMODEA mode;
    std::memcpy(&mode, memory, sizeof mode);
    GlobalUnlock(handle);
    return mode;
}

}  // namespace

// Destroys the shared printer first, so the next Printer() call makes one on the new driver;
// pointers from earlier Printer() calls are then dead. Installing null leaves the slot empty, and
// the next request falls back to CUPS.
void SetPrintDriver(std::unique_ptr<PrintDriver> driver) {
    SharedPrinter().reset();
    DriverSlot() = std::move(driver);
    InstallSpooler();
}

std::shared_ptr<PrintDriver> InstalledPrintDriver() {
    std::shared_ptr<PrintDriver>& driver = DriverSlot();
    if (!driver) {
        driver = std::make_shared<CupsPrintDriver>();
        InstallSpooler();
    }
    return driver;
}

TPrinter* Printer() {
    std::unique_ptr<TPrinter>& printer = SharedPrinter();
    if (!printer) printer = std::make_unique<TPrinter>();
    return printer.get();
}

// Shares ownership of its driver, so a printer object made earlier keeps working after another
// driver is installed. Driver is declared first and is therefore destroyed last, after what was
// obtained from it.
struct TPrinter::State : DeviceContextTarget {
    std::shared_ptr<PrintDriver> Driver = InstalledPrintDriver();
    std::vector<std::string> Names;
    int32_t DefaultIndex = -1;
    bool NamesRead = false;
    // -1 follows the default printer; other values index Names.
    int32_t Index = -1;
    HGLOBAL DeviceMode = 0;
    HDC Dc = 0;
    std::unique_ptr<PrintJob> Job;
    bool Aborted = false;
    int32_t Sheets = 0;
    TCanvas Canvas;

    // Reads the list once and keeps it, so printers added later do not show in this object.
    // NamesRead is set last: if the driver throws, the next call tries again.
    const std::vector<std::string>& PrinterNames() {
        if (!NamesRead) {
            Names = Driver->PrinterNames();
            DefaultIndex = Names.empty() ? -1 : Driver->DefaultPrinter();
            // A default that names no installed printer (an empty or stale
            // choice of the user's) counts as none: the first printer serves.
            if (!Names.empty() && (DefaultIndex < 0 || DefaultIndex >= static_cast<int32_t>(Names.size())))
                DefaultIndex = 0;
            NamesRead = true;
        }
        return Names;
    }

    int32_t CurrentIndex() {
        // PrinterNames has to run before DefaultIndex is read, because it fills it in. The result
        // is -1 only when no printer can be used.
        int32_t count = static_cast<int32_t>(PrinterNames().size());
        int32_t index = Index == -1 ? DefaultIndex : Index;
        return index >= 0 && index < count ? index : -1;
    }

    std::string CurrentName() {
        int32_t index = CurrentIndex();
        return index < 0 ? std::string() : Names[index];
    }

    void DropDeviceMode() {
        if (DeviceMode != 0) GlobalFree(DeviceMode);
        DeviceMode = 0;
    }

    // The device mode in force, made from the driver's default when the
    // printer object holds none yet.
    HGLOBAL DeviceModeHandle() {
        // The printer object owns this handle and frees it in DropDeviceMode, so callers must not
        // free it.
        if (DeviceMode != 0) return DeviceMode;
        std::string name = CurrentName();
        if (name.empty()) return 0;
        std::optional<DEVMODEA> mode = Driver->DefaultDeviceMode(name);
        if (!mode) return 0;
        CopyName(mode->dmDeviceName, name, sizeof mode->dmDeviceName);
        mode->dmSize = sizeof(DEVMODEA);
        HGLOBAL handle = GlobalAlloc(GHND, sizeof(DEVMODEA));
        std::memcpy(GlobalLock(handle), &*mode, sizeof(DEVMODEA));
        GlobalUnlock(handle);
        DeviceMode = handle;
        return handle;
    }

    void CheckPrinting(bool printing) const {
        if (printing && !Job) throw EPrinter(ClassLibText::NotPrintingError);
        if (!printing && Job) throw EPrinter(ClassLibText::PrintingError);
    }

    // Has to follow each change of Job or sheet, because the painter changes with them. Without a
    // job the canvas gets no painter.
    void BindCanvas() {
        Canvas.SetPainter(Job ? Job->Painter() : nullptr);
    }

    int32_t DeviceCaps(int32_t index) override {
        try {
            std::string name = CurrentName();
            if (name.empty()) return 0;
            std::optional<DEVMODEA> mode = ReadDeviceMode(DeviceModeHandle());
            PrinterGeometry page = Driver->Geometry(name, mode ? &*mode : nullptr);
            switch (index) {
                case HORZRES: return page.PageWidth;
                case VERTRES: return page.PageHeight;
                case LOGPIXELSX: return page.ResolutionX;
                case LOGPIXELSY: return page.ResolutionY;
                case PHYSICALWIDTH: return page.PhysicalWidth;
                case PHYSICALHEIGHT: return page.PhysicalHeight;
                case PHYSICALOFFSETX: return page.OffsetX;
                case PHYSICALOFFSETY: return page.OffsetY;
                default: return 0;
            }
        } catch (const std::exception&) {
            // A device context answers a failed question with 0, as GDI does.
            return 0;
        }
    }

    int32_t Escape(int32_t escape, int32_t inputSize, const void* input, void* output) override {
        try {
            std::string name = CurrentName();
            if (name.empty()) return -1;
            if (escape == QUERYESCSUPPORT) {
                // The input is the 16-bit number of the escape asked about, so fewer than two
                // bytes cannot be a question.
                if (!input || inputSize < 2) return -1;
                uint16_t asked = 0;
                std::memcpy(&asked, input, sizeof asked);
                // The query itself counts as supported without asking the driver.
                return asked == QUERYESCSUPPORT || Driver->SupportsEscape(name, asked) ? 1 : 0;
            }
            if (escape != GETPHYSPAGESIZE && escape != GETPRINTINGOFFSET) return 0;
            if (!Driver->SupportsEscape(name, escape)) return 0;
            if (!output) return -1;
            std::optional<DEVMODEA> mode = ReadDeviceMode(DeviceModeHandle());
            POINT point;
            int32_t result = Driver->PointEscape(name, mode ? &*mode : nullptr, escape, point);
            // The caller's buffer is written only on success; zero and negative results leave it
            // as it was.
            if (result > 0) std::memcpy(output, &point, sizeof point);
            return result;
        } catch (const std::exception&) {
            return -1;
        }
    }

    // The sheet is begun with the job and with every NewPage, so a start on
    // it begins nothing further.
    int32_t StartPage() override { return Job ? 1 : -1; }
};

// The device context is given the state as its target, so the state has to exist first.
TPrinter::TPrinter() : state_(std::make_unique<State>()) { state_->Dc = CreateDeviceContext(state_.get()); }

TPrinter::~TPrinter() {
    if (state_->Job) {
        try {
            state_->Job->Abort();
        } catch (const std::exception&) {
            // The job goes with the printer object either way.
        }
    }
    // The canvas lets go of the painter before the job that supplies it is destroyed, and the
    // device context is deleted while its target, the state, still exists.
    state_->Canvas.SetPainter(nullptr);
    state_->Job.reset();
    DeleteDC(state_->Dc);
    state_->DropDeviceMode();
}

const std::vector<std::string>& TPrinter::Printers() { return state_->PrinterNames(); }

int32_t TPrinter::PrinterIndex() { return state_->CurrentIndex(); }

void TPrinter::SetPrinterIndex(int32_t index) {
    state_->CheckPrinting(false);
    int32_t count = static_cast<int32_t>(state_->PrinterNames().size());
    // -1 is accepted as the choice of the default printer.
    if (index != -1 && (index < 0 || index >= count)) throw EPrinter(ClassLibText::PrinterIndexError);
    // Choosing the printer already in use keeps its device mode, so that a
    // settings object that read it stays bound to live memory.
    int32_t before = state_->CurrentIndex();
    state_->Index = index;
    // Compares the printers in use, not the stored numbers: with printer 0 as the default, going
    // from -1 to 0 keeps the device mode.
    if (state_->CurrentIndex() != before) state_->DropDeviceMode();
}

void TPrinter::GetPrinter(char* device, char* driver, char* port, HGLOBAL& deviceMode, size_t size) {
    std::string name = state_->CurrentName();
    CopyName(device, name, size);
    CopyName(driver, name.empty() ? std::string() : state_->Driver->DriverName(name), size);
    CopyName(port, name.empty() ? std::string() : state_->Driver->PortName(name), size);
    deviceMode = state_->DeviceModeHandle();
}

// Takes over the device mode handle, which this object later frees. Handing back the handle from
// GetPrinter keeps it; 0 makes the next use start from the driver's default. An unknown name
// throws before anything changes.
void TPrinter::SetPrinter(const char* device, const char* /*driver*/, const char* /*port*/, HGLOBAL deviceMode) {
    state_->CheckPrinting(false);
    const std::vector<std::string>& names = state_->PrinterNames();
    auto found = std::find(names.begin(), names.end(), std::string(device ? device : ""));
    if (found == names.end()) throw EPrinter(ClassLibText::PrinterIndexError);
    state_->Index = static_cast<int32_t>(found - names.begin());
    if (deviceMode != state_->DeviceMode) state_->DropDeviceMode();
    state_->DeviceMode = deviceMode;
}

HDC TPrinter::Handle() { return state_->Dc; }

bool TPrinter::Printing() const { return state_->Job != nullptr; }

void TPrinter::BeginDoc() {
    state_->CheckPrinting(false);
    std::string name = state_->CurrentName();
    if (name.empty()) throw EPrinter(ClassLibText::PrinterIndexError);
    std::optional<DEVMODEA> mode = ReadDeviceMode(state_->DeviceModeHandle());
    // If StartJob throws, Job stays empty and the printer does not count as printing. The job
    // comes with its first sheet begun, hence the count of 1.
    state_->Job = state_->Driver->StartJob(name, mode ? &*mode : nullptr, Title);
    state_->Aborted = false;
    state_->Sheets = 1;
    state_->BindCanvas();
}

void TPrinter::NewPage() {
    state_->CheckPrinting(true);
    state_->Job->NewSheet();
    ++state_->Sheets;
    state_->BindCanvas();
    state_->Canvas.Refresh();
}

void TPrinter::EndDoc() {
    state_->CheckPrinting(true);
    // The job leaves the state before End runs, so Printing() is already false and the canvas
    // unbound even if End throws. The local pointer then destroys the job.
    std::unique_ptr<PrintJob> job = std::move(state_->Job);
    state_->BindCanvas();
    job->End();
}

void TPrinter::Abort() {
    state_->CheckPrinting(true);
    std::unique_ptr<PrintJob> job = std::move(state_->Job);
    state_->BindCanvas();
    // Stays true after the job is gone, until the next BeginDoc starts one.
    state_->Aborted = true;
    job->Abort();
}

bool TPrinter::Aborted() const { return state_->Aborted; }

TCanvas* TPrinter::Canvas() { return &state_->Canvas; }

// Goes through the device context to State::DeviceCaps, so it gives 0 without a printer or when
// the driver fails, instead of throwing.
int32_t TPrinter::PageWidth() { return GetDeviceCaps(state_->Dc, HORZRES); }

int32_t TPrinter::PageHeight() { return GetDeviceCaps(state_->Dc, VERTRES); }

// Keeps the last job's sheet count after EndDoc or Abort; it is 0 before the first job.
int32_t TPrinter::PageNumber() const { return state_->Sheets; }
