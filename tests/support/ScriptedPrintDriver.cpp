/*
 * Stands in for a printing system: printers are plain data, and what is drawn becomes lines of
 * text that a test can compare. StartJob appends a ScriptedJob with its first sheet and returns a
 * run object, whose painter writes to the newest sheet of that job. Operations that can be made to
 * fail call Fail first, so a scripted error is thrown before a printer or a job is changed.
 */
#include "tests/support/ScriptedPrintDriver.h"

#include <sstream>

#include "platform/classlib/Exception.h"
#include "platform/classlib/Metafile.h"

namespace {

// Each value brings its own leading space, so the result can follow a call's name directly: 0, 0,
// 10, 10 after "Rectangle" gives "Rectangle 0 0 10 10".
std::string Join(std::initializer_list<int32_t> values) {
    std::ostringstream text;
    for (int32_t value : values) text << ' ' << value;
    return text.str();
}

// Records each call with the rectangle or points and the pen and brush
// colours that matter for telling sheets apart.
class RecordingPainter : public CanvasPainter {
public:
    explicit RecordingPainter(ScriptedSheet& sheet) : sheet_(&sheet) {}
    void Rebind(ScriptedSheet& sheet) { sheet_ = &sheet; }

    void Rectangle(const TRect& r, const TPen&, const TBrush&) override {
        Add("Rectangle" + Join({r.Left, r.Top, r.Right, r.Bottom}));
    }
    void FillRect(const TRect& r, const TBrush&) override { Add("FillRect" + Join({r.Left, r.Top, r.Right, r.Bottom})); }
    void Line(TPoint from, TPoint to, const TPen&) override { Add("Line" + Join({from.x, from.y, to.x, to.y})); }
    void Ellipse(const TRect& r, const TPen&, const TBrush&) override {
        Add("Ellipse" + Join({r.Left, r.Top, r.Right, r.Bottom}));
    }
    void Text(TPoint at, const std::string& text, const TFont&, const TBrush&) override {
        Add("Text" + Join({at.x, at.y}) + " " + text);
    }
    // Of the metafile only the size is recorded, so two different ones of equal width and height
    // give the same line.
    void StretchDraw(const TRect& r, const TMetafile& metafile) override {
        Add("StretchDraw" + Join({r.Left, r.Top, r.Right, r.Bottom}) + " metafile" +
            Join({metafile.Width(), metafile.Height()}));
    }
    void Refresh() override { Add("Refresh"); }

private:
    void Add(std::string call) { sheet_->Calls.push_back(std::move(call)); }
    ScriptedSheet* sheet_;
};

// Holds the job's index and looks it up at each use, because a reference into Jobs would dangle
// once a later StartJob made the vector grow.
class ScriptedJobRun : public PrintJob {
public:
    // Sheet() already runs while the members are being initialised, so driver_ and job_ must stay
    // declared before painter_, and the job must have a sheet by then.
    ScriptedJobRun(ScriptedPrintDriver& driver, size_t job) : driver_(driver), job_(job), painter_(Sheet()) {}

    CanvasPainter* Painter() override { return &painter_; }
    void NewSheet() override {
        driver_.Fail("NewSheet");
        Job().Sheets.emplace_back();
        // Adding a sheet may have moved the earlier ones in memory, so the painter's old pointer
        // must not be used again.
        painter_.Rebind(Sheet());
    }
    void End() override {
        driver_.Fail("End");
        Job().Ended = true;
    }
    // Unlike NewSheet and End, this does not go through Fail: it is not counted in Asked and
    // cannot be scripted to fail.
    void Abort() override { Job().Aborted = true; }

private:
    ScriptedJob& Job() { return driver_.Jobs[job_]; }
    ScriptedSheet& Sheet() { return Job().Sheets.back(); }

    ScriptedPrintDriver& driver_;
    size_t job_;
    RecordingPainter painter_;
};

}  // namespace

// The reference holds only until the next Add, which may move the printers; finish describing one
// before adding another.
ScriptedPrinter& ScriptedPrintDriver::Add(const std::string& name) {
    Printers.push_back(ScriptedPrinter{});
    Printers.back().Name = name;
    return Printers.back();
}

// Names must match exactly, and of two printers with the same name the first is found.
ScriptedPrinter* ScriptedPrintDriver::Find(const std::string& name) {
    for (ScriptedPrinter& printer : Printers) {
        if (printer.Name == name) return &printer;
    }
    return nullptr;
}

void ScriptedPrintDriver::Fail(const std::string& operation) {
    // Counted before the error is looked up, so requests that fail are counted too.
    ++Asked[operation];
    auto error = Errors.find(operation);
    if (error != Errors.end()) throw Exception(error->second);
}

std::vector<std::string> ScriptedPrintDriver::PrinterNames() {
    std::vector<std::string> names;
    for (const ScriptedPrinter& printer : Printers) names.push_back(printer.Name);
    return names;
}

int32_t ScriptedPrintDriver::DefaultPrinter() { return Printers.empty() ? -1 : Default; }

std::string ScriptedPrintDriver::DriverName(const std::string& printer) {
    ScriptedPrinter* found = Find(printer);
    return found ? found->Driver : std::string();
}

std::string ScriptedPrintDriver::PortName(const std::string& printer) {
    ScriptedPrinter* found = Find(printer);
    return found ? found->Port : std::string();
}

std::optional<DEVMODEA> ScriptedPrintDriver::DefaultDeviceMode(const std::string& printer) {
    Fail("DeviceMode");
    ScriptedPrinter* found = Find(printer);
    if (!found) return std::nullopt;
    // With DeviceModeRefusals at 2, the first two requests give none and the third gives the mode.
    if (found->DeviceModeRefusals > 0) {
        --found->DeviceModeRefusals;
        return std::nullopt;
    }
    return found->DeviceMode;
}

PrinterGeometry ScriptedPrintDriver::Geometry(const std::string& printer, const DEVMODEA*) {
    Fail("Geometry");
    ScriptedPrinter* found = Find(printer);
    return found ? found->Page : PrinterGeometry{};
}

bool ScriptedPrintDriver::SupportsEscape(const std::string& printer, int32_t escape) {
    ScriptedPrinter* found = Find(printer);
    return found && found->Escapes.count(escape) > 0;
}

int32_t ScriptedPrintDriver::PointEscape(const std::string& printer, const DEVMODEA* mode, int32_t escape,
                                         POINT& result) {
    ScriptedPrinter* found = Find(printer);
    // Returns 0 for an escape that is not offered and -1 for one that fails; result is left
    // untouched in both cases.
    if (!found || !found->Escapes.count(escape)) return 0;
    if (found->FailingEscapes.count(escape)) return -1;
    // Asking through Geometry also counts as a "Geometry" request, and an error scripted for that
    // operation comes out here.
    PrinterGeometry page = Geometry(printer, mode);
    result = escape == GETPHYSPAGESIZE ? POINT{page.PhysicalWidth, page.PhysicalHeight}
                                       : POINT{page.OffsetX, page.OffsetY};
    return 1;
}

int32_t ScriptedPrintDriver::PaperNumbers(const std::string& printer, const DEVMODEA*, std::vector<WORD>& papers) {
    Fail("PaperNumbers");
    ScriptedPrinter* found = Find(printer);
    // -1 means that there is no list to give, which differs from 0 for a list that is empty.
    if (!found || !found->Papers) return -1;
    papers = *found->Papers;
    return static_cast<int32_t>(papers.size());
}

std::unique_ptr<PrintJob> ScriptedPrintDriver::StartJob(const std::string& printer, const DEVMODEA* mode,
                                                        const std::string& title) {
    Fail("StartJob");
    ScriptedJob job;
    job.Printer = printer;
    job.Title = title;
    if (mode) job.DeviceMode = *mode;
    // The first sheet is open from the start, so a job with three sheets has had two NewSheet
    // calls.
    job.Sheets.emplace_back();
    Jobs.push_back(std::move(job));
    return std::make_unique<ScriptedJobRun>(*this, Jobs.size() - 1);
}

DEVMODEA MakeDeviceMode(DWORD fields) {
    DEVMODEA mode;
    mode.dmFields = fields;
    mode.dmOrientation = DMORIENT_PORTRAIT;
    mode.dmPaperSize = DMPAPER_A4;
    // In tenths of a millimetre: 210 x 297 mm.
    mode.dmPaperWidth = 2100;
    mode.dmPaperLength = 2970;
    mode.dmCopies = 1;
    mode.dmDefaultSource = DMBIN_AUTO;
    mode.dmDuplex = DMDUP_SIMPLEX;
    return mode;
}

ScriptedPrintDriver& InstallScriptedPrintDriver() {
    auto driver = std::make_unique<ScriptedPrintDriver>();
    // Taken before the move, which leaves driver empty.
    ScriptedPrintDriver& installed = *driver;
    SetPrintDriver(std::move(driver));
    return installed;
}
