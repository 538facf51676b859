/*
 * Answers questions about installed printers through Qt and the CUPS client library, and prints by
 * drawing a PDF that is then queued. A device mode is turned into a page size and orientation by
 * the same helpers for measuring and for printing, and both use the same resolution, so positions
 * worked out from Geometry fit the sheet that StartJob draws on. The job paints into a temporary
 * file, and only End submits it. Resolutions and geometries are remembered per driver object, the
 * latter under a key made of the printer and the mode's page fields.
 */
#include "platform/backend/CupsPrintDriver.h"

#include <cups/cups.h>

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <cmath>
#include <cstring>

#include "platform/backend/QtCanvasPainter.h"
#include "platform/backend/QtConvert.h"
#include "platform/backend/QtRuntime.h"
#include "platform/classlib/Printer.h"

namespace {

// Dots per inch, used when neither the scheduler nor the toolkit names a resolution.
constexpr int32_t FallbackResolution = 300;

// The application object has to exist before the toolkit is asked about printers. An unknown name
// gives a null info, which callers must test for.
QPrinterInfo InfoOf(const std::string& printer) {
    EnsureToolkitApplication();
    return QPrinterInfo::printerInfo(ToQString(printer));
}

// For callers that cannot go on without the printer; the others use InfoOf and answer an unknown
// name with a default or an error value.
QPrinterInfo KnownInfo(const std::string& printer) {
    QPrinterInfo info = InfoOf(printer);
    if (info.isNull()) throw EPrinter("Printer " + printer + " is not installed");
    return info;
}

// The page the device mode asks for: a Windows paper number, a size of its
// own in tenths of a millimetre, or else the printer's default page.
QPageSize PageSizeOf(const QPrinterInfo& info, const DEVMODEA* mode) {
    // A field of the mode counts only when its bit in dmFields is set.
    if (mode && (mode->dmFields & DM_PAPERSIZE)) {
        if (mode->dmPaperSize == DMPAPER_USER) {
            // A size of its own needs both sides, each above zero; with one missing, the default
            // page is used.
            if ((mode->dmFields & DM_PAPERWIDTH) && (mode->dmFields & DM_PAPERLENGTH) && mode->dmPaperWidth > 0 &&
                mode->dmPaperLength > 0) {
                // Tenths become millimetres: 2100 by 2970 gives 210 by 297. ExactMatch keeps the
                // toolkit from swapping in a standard size that is merely close.
                return QPageSize(QSizeF(mode->dmPaperWidth / 10.0, mode->dmPaperLength / 10.0), QPageSize::Millimeter,
                                 QString(), QPageSize::ExactMatch);
            }
        } else if (mode->dmPaperSize > 0) {
            // A number the toolkit does not know comes back as Custom and falls through to the
            // default page.
            QPageSize::PageSizeId id = QPageSize::id(mode->dmPaperSize);
            if (id != QPageSize::Custom) return QPageSize(id);
        }
    }
    return info.defaultPageSize();
}

// Portrait unless the mode explicitly asks for landscape, so a null mode is portrait too.
QPageLayout::Orientation OrientationOf(const DEVMODEA* mode) {
    bool landscape = mode && (mode->dmFields & DM_ORIENTATION) && mode->dmOrientation == DMORIENT_LANDSCAPE;
    return landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// The printer's own page layout for the page and orientation: its margins
// are the unprintable edges of the sheet.
QPageLayout LayoutOf(const QPrinterInfo& info, const DEVMODEA* mode) {
    // This printer object serves only to work out the layout; nothing is drawn on it.
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setPageSize(PageSizeOf(info, mode));
    printer.setPageOrientation(OrientationOf(mode));
    return printer.pageLayout();
}

// Holds just the fields that PageSizeOf and OrientationOf read, so modes that differ only in
// copies or duplex share one entry. A further field read there must be added here, or Geometry
// would return the result of another mode. A4 portrait with both sides given as 2100 and 2970, but
// only paper size and orientation flagged, ends in "3 9 2100 2970 1".
std::string GeometryKey(const std::string& printer, const DEVMODEA* mode) {
    if (!mode) return printer;
    return printer + '\n' + std::to_string(mode->dmFields & (DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH |
                                                            DM_ORIENTATION)) +
           ' ' + std::to_string(mode->dmPaperSize) + ' ' + std::to_string(mode->dmPaperWidth) + ' ' +
           std::to_string(mode->dmPaperLength) + ' ' + std::to_string(mode->dmOrientation);
}

// Modes that name no edge, such as automatic duplex, count as one-sided.
int16_t DuplexOf(QPrinter::DuplexMode mode) {
    switch (mode) {
        case QPrinter::DuplexLongSide: return DMDUP_VERTICAL;
        case QPrinter::DuplexShortSide: return DMDUP_HORIZONTAL;
        default: return DMDUP_SIMPLEX;
    }
}

// Pairs the edges as DuplexOf does: vertical is the long edge, horizontal the short one. The
// strings are the standard values of the "sides" option.
const char* SidesOf(int16_t duplex) {
    switch (duplex) {
        case DMDUP_VERTICAL: return "two-sided-long-edge";
        case DMDUP_HORIZONTAL: return "two-sided-short-edge";
        default: return "one-sided";
    }
}

// The scheduler's name of a Windows paper source; none for sources it has
// no name for.
const char* MediaSourceOf(int16_t source) {
    switch (source & 0xFF) {
        case DMBIN_UPPER: return "top";
        case DMBIN_LOWER: return "bottom";
        case DMBIN_MIDDLE: return "middle";
        case DMBIN_MANUAL: return "manual";
        case DMBIN_ENVELOPE: return "envelope";
        case DMBIN_ENVMANUAL: return "manual";
        case DMBIN_AUTO: return "auto";
        case DMBIN_TRACTOR: return "main";
        case DMBIN_LARGECAPACITY: return "large-capacity";
        case DMBIN_CASSETTE: return "main";
        default: return nullptr;
    }
}

// The scheduler's name of the page: the page key for a known size,
// "Custom.WxHmm" for one of its own.
std::string MediaOf(const QPageSize& size) {
    // A size of 100.4 by 149.6 millimetres without a standard name becomes "Custom.100x150mm".
    if (size.id() != QPageSize::Custom) return FromQString(size.key());
    QSizeF mm = size.size(QPageSize::Millimeter);
    return "Custom." + std::to_string(std::lround(mm.width())) + "x" + std::to_string(std::lround(mm.height())) + "mm";
}

// Owns the option array for one submission. Adding can move the array, so the count and the
// pointer are both updated each time; the destructor frees it, which is why the object is handed
// on by reference.
class Options {
public:
    ~Options() { cupsFreeOptions(count_, options_); }
    void Add(const char* name, const std::string& value) {
        count_ = cupsAddOption(name, value.c_str(), count_, &options_);
    }
    int Count() const { return count_; }
    cups_option_t* Get() const { return options_; }

private:
    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

// Asks the scheduler about one value of one option. A queue that is not found, or that gives no
// details, counts as not supporting it.
bool QueueSupports(const std::string& printer, const char* option, const char* value) {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), nullptr);
    if (!dest) return false;
    bool supported = false;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        supported = cupsCheckDestSupported(CUPS_HTTP_DEFAULT, dest, info, option, value) != 0;
        cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return supported;
}

// A job drawn into a PDF file of its own; the file goes to the queue when
// the job ends and is thrown away when it is aborted or destroyed.
class CupsPrintJob : public PrintJob {
public:
    CupsPrintJob(std::string printer, const QPrinterInfo& info, const DEVMODEA* mode, const std::string& title,
                 int32_t resolution)
        : printer_(std::move(printer)), title_(title), pdf_(QPrinter::HighResolution) {
        // End reads the mode again when it builds the options, so the job keeps a copy instead of
        // the caller's pointer.
        if (mode) mode_ = *mode;
        hasMode_ = mode != nullptr;
        // Opening creates the file and settles its unique name; it is closed again because the PDF
        // writer opens it by that name. The temporary file object still removes it when the job is
        // destroyed.
        if (!file_.open()) throw EPrinter("Cannot create the print file of " + printer_);
        file_.close();
        pageSize_ = PageSizeOf(info, mode);
        // The layout comes from the real printer, so the PDF page has that printer's margins.
        // Format, resolution and layout must all be set before the painter begins.
        QPageLayout layout = LayoutOf(info, mode);
        pdf_.setOutputFormat(QPrinter::PdfFormat);
        pdf_.setOutputFileName(file_.fileName());
        pdf_.setResolution(resolution);
        pdf_.setDocName(ToQString(title));
        pdf_.setPageLayout(layout);
        if (!painter_.begin(&pdf_)) throw EPrinter("Cannot start a print job on " + printer_);
        canvas_ = std::make_unique<QtCanvasPainter>(&painter_);
    }

    ~CupsPrintJob() override {
        // The canvas draws through painter_, so it goes first, and the painter must end while pdf_
        // still exists.
        canvas_.reset();
        if (painter_.isActive()) painter_.end();
    }

    CanvasPainter* Painter() override { return canvas_.get(); }

    // The painter stays active from sheet to sheet; only the page beneath it changes.
    void NewSheet() override {
        if (!pdf_.newPage()) throw EPrinter("Cannot begin a new sheet on " + printer_);
    }

    void End() override {
        canvas_.reset();
        // Ending the painter completes the PDF, so this must come before the file is submitted.
        // After Abort, or a second time, the painter is no longer active and end() returns false,
        // so End throws and sends nothing.
        if (!painter_.end()) throw EPrinter("Cannot finish the print job on " + printer_);
        Options options;
        AddOptions(options);
        std::string title = title_.empty() ? std::string("Pagivex") : title_;
        QByteArray file = file_.fileName().toLocal8Bit();
        // The result is the job's number, and 0 means failure. The file has been handed over by
        // the time the call returns, so the job may then be destroyed.
        if (cupsPrintFile(printer_.c_str(), file.constData(), title.c_str(), options.Count(), options.Get()) == 0) {
            throw EPrinter("Printing on " + printer_ + " failed: " + cupsLastErrorString());
        }
    }

    // Closes the PDF without submitting it. The test for an active painter also allows a call
    // after End.
    void Abort() override {
        canvas_.reset();
        if (painter_.isActive()) painter_.end();
    }

private:
    // Paper and collation are always sent; the rest only when the mode flags it, which otherwise
    // leaves the choice to the queue. Orientation is not sent, because the PDF page already has
    // it.
    void AddOptions(Options& options) {
        options.Add("media", MediaOf(pageSize_));
        options.Add("collate", "true");
        if (!hasMode_) return;
        // A flagged count of 0 or less is sent as 1.
        if (mode_.dmFields & DM_COPIES) options.Add("copies", std::to_string(std::max<int>(1, mode_.dmCopies)));
        if (mode_.dmFields & DM_DUPLEX) options.Add("sides", SidesOf(mode_.dmDuplex));
        if (mode_.dmFields & DM_DEFAULTSOURCE) {
            const char* source = MediaSourceOf(mode_.dmDefaultSource);
            // A tray the queue does not report is left out, and the queue then picks its own
            // source.
            if (source && QueueSupports(printer_, "media-source", source)) options.Add("media-source", source);
        }
    }

    std::string printer_;
    std::string title_;
    DEVMODEA mode_{};
    bool hasMode_ = false;
    QPageSize pageSize_;
    // The order of these members matters: they are destroyed from the last to the first, so the
    // painter goes before the printer it draws on, and the file is removed after both, even when
    // the constructor throws.
    QTemporaryFile file_{QDir::tempPath() + "/pagivex-job-XXXXXX.pdf"};
    QPrinter pdf_;
    QPainter painter_;
    std::unique_ptr<QtCanvasPainter> canvas_;
};

}  // namespace

CupsPrintDriver::CupsPrintDriver() = default;
CupsPrintDriver::~CupsPrintDriver() = default;

std::vector<std::string> CupsPrintDriver::PrinterNames() {
    EnsureToolkitApplication();
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(FromQString(name));
    return names;
}

int32_t CupsPrintDriver::DefaultPrinter() {
    EnsureToolkitApplication();
    QStringList names = QPrinterInfo::availablePrinterNames();
    // An index into the list that PrinterNames returns, or -1 when there is no default printer in
    // it.
    return static_cast<int32_t>(names.indexOf(QPrinterInfo::defaultPrinterName()));
}

std::string CupsPrintDriver::DriverName(const std::string& printer) {
    QPrinterInfo info = InfoOf(printer);
    std::string model = info.isNull() ? std::string() : FromQString(info.makeAndModel());
    // An unknown printer and one without a model text both get the general name, so the result is
    // not empty.
    return model.empty() ? std::string("CUPS") : model;
}

std::string CupsPrintDriver::PortName(const std::string& /*printer*/) { return "CUPS"; }

std::optional<DEVMODEA> CupsPrintDriver::DefaultDeviceMode(const std::string& printer) {
    QPrinterInfo info = InfoOf(printer);
    if (info.isNull()) return std::nullopt;
    DEVMODEA mode;
    mode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_DEFAULTSOURCE;
    QPageSize page = info.defaultPageSize();
    QSizeF mm = page.size(QPageSize::Millimeter);
    int windowsId = page.windowsId();
    // A page without a Windows number is marked as a size of its own, and PageSizeOf later
    // rebuilds it from the width and length below.
    mode.dmPaperSize = static_cast<int16_t>(windowsId > 0 ? windowsId : DMPAPER_USER);
    // In tenths of a millimetre: 215.9 becomes 2159.
    mode.dmPaperWidth = static_cast<int16_t>(std::lround(mm.width() * 10));
    mode.dmPaperLength = static_cast<int16_t>(std::lround(mm.height() * 10));
    mode.dmOrientation = DMORIENT_PORTRAIT;
    mode.dmCopies = 1;
    mode.dmDefaultSource = DMBIN_AUTO;
    QList<QPrinter::DuplexMode> duplex = info.supportedDuplexModes();
    // The duplex bit is set only for printers that can turn the sheet; without it, AddOptions
    // sends no "sides" option.
    if (duplex.contains(QPrinter::DuplexLongSide) || duplex.contains(QPrinter::DuplexShortSide)) {
        mode.dmFields |= DM_DUPLEX;
        mode.dmDuplex = DuplexOf(info.defaultDuplexMode());
    }
    int16_t resolution = static_cast<int16_t>(Resolution(printer));
    mode.dmPrintQuality = resolution;
    mode.dmYResolution = resolution;
    return mode;
}

// Tries the remembered value, the queue's default, the first resolution the toolkit offers and
// then the fallback, so the result is above zero whenever the toolkit's own values are.
int32_t CupsPrintDriver::Resolution(const std::string& printer) {
    auto known = resolutions_.find(printer);
    if (known != resolutions_.end()) return known->second;
    int32_t resolution = 0;
    if (cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), nullptr)) {
        if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
            if (ipp_attribute_t* value = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
                int y = 0;
                ipp_res_t units = IPP_RES_PER_INCH;
                resolution = ippGetResolution(value, 0, &y, &units);
                // Dots per centimetre are turned into dots per inch: 118 gives 299.72, rounded to
                // 300.
                if (units == IPP_RES_PER_CM) resolution = static_cast<int32_t>(std::lround(resolution * 2.54));
            }
            cupsFreeDestInfo(info);
        }
        cupsFreeDests(1, dest);
    }
    if (resolution <= 0) {
        QList<int> offered = InfoOf(printer).supportedResolutions();
        resolution = offered.isEmpty() ? FallbackResolution : offered.front();
    }
    // A fallback is remembered as well, so a printer is looked up once.
    resolutions_[printer] = resolution;
    return resolution;
}

PrinterGeometry CupsPrintDriver::Geometry(const std::string& printer, const DEVMODEA* mode) {
    std::string key = GeometryKey(printer, mode);
    auto known = geometries_.find(key);
    if (known != geometries_.end()) return known->second;
    // An unknown printer throws here, before anything is stored under its key.
    QPrinterInfo info = KnownInfo(printer);
    int32_t resolution = Resolution(printer);
    QPageLayout layout = LayoutOf(info, mode);
    // From millimetres: the toolkit's own pixel rectangles go through whole
    // points and lose up to a pixel and a half on each edge.
    QSizeF sheet = layout.pageSize().size(QPageSize::Millimeter);
    // The page size is given upright whatever the orientation, so landscape swaps the sides: 210
    // by 297 becomes 297 by 210.
    if (layout.orientation() == QPageLayout::Landscape) sheet.transpose();
    QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    auto pixels = [resolution](qreal millimetres) {
        // At 300 dots per inch, 210 millimetres is 2480.3, rounded to 2480.
        return static_cast<int32_t>(std::lround(millimetres / 25.4 * resolution));
    };
    PrinterGeometry page;
    page.ResolutionX = resolution;
    page.ResolutionY = resolution;
    page.PhysicalWidth = pixels(sheet.width());
    page.PhysicalHeight = pixels(sheet.height());
    page.OffsetX = pixels(margins.left());
    page.OffsetY = pixels(margins.top());
    // Subtracts pixels already rounded, so offset, printable width and right margin add up exactly
    // to the sheet: 2480 with margins of 50 on each side leaves 2380.
    page.PageWidth = page.PhysicalWidth - page.OffsetX - pixels(margins.right());
    page.PageHeight = page.PhysicalHeight - page.OffsetY - pixels(margins.bottom());
    geometries_[key] = page;
    return page;
}

// PointEscape relies on this list: it takes whatever passes here and is not the page size to be
// the offset, so a new escape needs a branch there too.
bool CupsPrintDriver::SupportsEscape(const std::string& /*printer*/, int32_t escape) {
    return escape == GETPHYSPAGESIZE || escape == GETPRINTINGOFFSET;
}

int32_t CupsPrintDriver::PointEscape(const std::string& printer, const DEVMODEA* mode, int32_t escape,
                                     POINT& result) {
    // An unsupported escape returns 0 and leaves result as it was; an unknown printer makes
    // Geometry throw instead.
    if (!SupportsEscape(printer, escape)) return 0;
    PrinterGeometry page = Geometry(printer, mode);
    result = escape == GETPHYSPAGESIZE ? POINT{page.PhysicalWidth, page.PhysicalHeight}
                                       : POINT{page.OffsetX, page.OffsetY};
    return 1;
}

int32_t CupsPrintDriver::PaperNumbers(const std::string& printer, const DEVMODEA* /*mode*/,
                                      std::vector<WORD>& papers) {
    QPrinterInfo info = InfoOf(printer);
    // Returned before the list is cleared, so the caller's papers stay untouched.
    if (info.isNull()) return -1;
    papers.clear();
    for (const QPageSize& size : info.supportedPageSizes()) {
        int windowsId = size.windowsId();
        // Sizes without a Windows number are reachable as a size of one's own.
        if (windowsId > 0 && windowsId < DMPAPER_USER) papers.push_back(static_cast<WORD>(windowsId));
    }
    // Appears at most once, since the loop takes only numbers below it.
    if (info.supportsCustomPageSizes()) papers.push_back(DMPAPER_USER);
    return static_cast<int32_t>(papers.size());
}

std::unique_ptr<PrintJob> CupsPrintDriver::StartJob(const std::string& printer, const DEVMODEA* mode,
                                                    const std::string& title) {
    // Throws for an unknown printer before any file is made.
    QPrinterInfo info = KnownInfo(printer);
    return std::make_unique<CupsPrintJob>(printer, info, mode, title, Resolution(printer));
}
