/*
 * Drives the window that shows a report printer's pages, turning clicks and keys into calls on the
 * preview control or the printer. Paging goes through GoToPage, which rewrites the status text
 * once the control has moved. Page and progress news comes back through the preview control's
 * events and updates the status bar and the print buttons. ReportPrinter is the shared state:
 * CreateForPrinter sets it, FormClose clears it, and handlers that use the printer check it first.
 */
#include "preview/PvStandardPreview.h"

#include <memory>
#include <string>

#include "platform/classlib/Application.h"
#include "platform/classlib/Dialogs.h"
#include "platform/classlib/Exception.h"
#include "platform/winapi/FileApi.h"
#include "printing/PvPrntr.h"
#include "printing/PvStrings.h"

namespace {

constexpr uint16_t VK_ESCAPE = 27;
constexpr uint16_t VK_PRIOR = 33;
constexpr uint16_t VK_NEXT = 34;
constexpr uint16_t VK_END = 35;
constexpr uint16_t VK_HOME = 36;

// Other flags in the set are masked out; Ctrl together with Shift or Alt does not count.
bool ExactlyCtrl(TShiftState shift) { return (shift & (ssShift | ssAlt | ssCtrl)) == ssCtrl; }

}  // namespace

TPvStandardPreview::TPvStandardPreview(TComponent* owner) : TForm(owner) { ReadPvStandardPreviewForm(*this); }

TPvStandardPreview::~TPvStandardPreview() {
    // No message reaches the window while its components go.
    DestroyHandle();
}

// A null printer throws before any window is made. A run that has already finished enables Print
// here; for one still going, PvPreviewPageAvailable does so later.
TPvStandardPreview* TPvStandardPreview::CreateForPrinter(TComponent* owner, TPvPrinter* printer) {
    if (!printer) throw Exception("A preview window needs a report printer");
    auto form = std::make_unique<TPvStandardPreview>(nullptr);
    form->ReportPrinter = printer;
    form->SetWindowState(wsMaximized);
    form->PvPreview->AttachPrinter(printer);
    if (!printer->DocumentTitle.empty()) form->SetCaption(printer->DocumentTitle);
    form->ProgressShown = 0;
    form->ZoomToWidth->SetDown(true);
    if (printer->RunStatus == StatusFinished) form->Print->SetEnabled(true);
    form->AfterConstruction();
    // Handed to its owner only once it is whole; a failure above leaves
    // nothing behind in the owner.
    if (owner) owner->InsertComponent(form.get());
    return form.release();
}

void TPvStandardPreview::ShowWithStatus() {
    Show();
    UpdatePageStatus();
}

// Both pointers are checked because FormClose detaches the control first and clears ReportPrinter
// only afterwards.
void TPvStandardPreview::UpdatePageStatus() {
    if (!ReportPrinter || !PvPreview->ReportPrinter) return;
    StatusBar->Panels(1)->SetText(std::string(PvText::Page) + " " + std::to_string(PvPreview->PageNumber) + " " +
                                  PvText::Of + " " + std::to_string(PvPreview->ReportPrinter->PageTotal));
}

void TPvStandardPreview::FormCreate(TObject*) {
    HorzScrollBar.Tracking = true;
    VertScrollBar.Tracking = true;
}

// Places the page again at the zoom in force; refitting the zoom is left to the control's own
// resize handler.
void TPvStandardPreview::FormResize(TObject*) { PvPreview->LayoutPage(); }

// The control detaches first, so it is no longer the printer's notify window when
// NotifyPreviewClosed runs. Clearing ReportPrinter makes later paging, printing and saving do
// nothing and keeps a second close from notifying again.
void TPvStandardPreview::FormClose(TObject*, TCloseAction& Action) {
    if (ReportPrinter) {
        PvPreview->AttachPrinter(nullptr);
        // The report component may release the printer inside this call.
        ReportPrinter->NotifyPreviewClosed();
        ReportPrinter = nullptr;
    }
    Action = caFree;
}

// Ctrl alone turns Page Up and Page Down into first and last page; Home and End ignore the
// modifiers.
void TPvStandardPreview::FormKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
    switch (Key) {
        case VK_ESCAPE:
            ExitClick(this);
            break;
        case VK_PRIOR:
            ExactlyCtrl(Shift) ? FirstPageClick(this) : PrevPageClick(this);
            break;
        case VK_NEXT:
            ExactlyCtrl(Shift) ? LastPageClick(this) : NextPageClick(this);
            break;
        case VK_END:
            LastPageClick(this);
            break;
        case VK_HOME:
            FirstPageClick(this);
            break;
        default:
            break;
    }
}

// Handling messages can destroy this window, so its life is watched through a weak pointer on the
// stack, not a member. A token that is gone or reads false gives false, and the caller must then
// touch no member.
bool TPvStandardPreview::ProcessPendingMessages() {
    std::weak_ptr<const bool> alive = LifeToken();
    Application->ProcessMessages();
    std::shared_ptr<const bool> still = alive.lock();
    return still && *still;
}

void TPvStandardPreview::ZoomToFitClick(TObject*) {
    if (ProcessPendingMessages()) PvPreview->ZoomWholePage();
}

void TPvStandardPreview::ZoomTo100Click(TObject*) {
    if (ProcessPendingMessages()) PvPreview->SetZoom(100);
}

void TPvStandardPreview::ZoomToWidthClick(TObject*) {
    if (ProcessPendingMessages()) PvPreview->ZoomPageWidth();
}

// SetPageNumber silently refuses a page outside 1 to PageTotal, so going back from page 1 asks for
// 0 and the page stays.
void TPvStandardPreview::GoToPage(int32_t page) {
    if (!ReportPrinter) return;
    // The status follows onto a page that cannot be read too; its error
    // passes on to be shown.
    try {
        PvPreview->SetPageNumber(page);
    } catch (...) {
        UpdatePageStatus();
        throw;
    }
    UpdatePageStatus();
}

void TPvStandardPreview::FirstPageClick(TObject*) { GoToPage(1); }

void TPvStandardPreview::PrevPageClick(TObject*) { GoToPage(PvPreview->PageNumber - 1); }

void TPvStandardPreview::NextPageClick(TObject*) { GoToPage(PvPreview->PageNumber + 1); }

void TPvStandardPreview::LastPageClick(TObject*) {
    if (ReportPrinter) GoToPage(ReportPrinter->PageTotal);
}

// Without a printer installed neither printing nor its setup could do
// anything, so the user is told instead.
bool TPvStandardPreview::PrinterInstalled() {
    // Reads ReportPrinter unchecked, so callers test it first.
    if (ReportPrinter->HasPrinters) return true;
    ShowMessage(PvText::NoPrinterInstalled);
    return false;
}

void TPvStandardPreview::PrintClick(TObject*) {
    if (ReportPrinter && PrinterInstalled()) ReportPrinter->PrintStoredPages();
}

void TPvStandardPreview::PrintSetupClick(TObject* Sender) {
    if (ReportPrinter && PrinterInstalled()) ReportPrinter->ShowPrinterSetup(Sender);
}

void TPvStandardPreview::ExitClick(TObject*) { Close(); }

void TPvStandardPreview::LoadClick(TObject*) {
    if (!ReportPrinter) return;
    std::unique_ptr<TOpenDialog> dialog(new TOpenDialog(Application));
    dialog->Title = PvText::LoadReport;
    dialog->Filter = std::string(PvText::ReportFileDescription) + " (*." + "PVX" + ")|*." + "PVX";
    if (!dialog->Execute()) return;
    // The window may have closed while the dialog was up.
    if (!ReportPrinter) return;
    if (!FileExists(dialog->FileName)) {
        ShowMessage(PvText::FileDoesNotExist);
        return;
    }
    // An exception here skips the steps below, so the buttons keep their state.
    ReportPrinter->LoadReportFile(dialog->FileName);
    PvPreview->ShowLoadedPages();
    UpdatePageStatus();
    PrintSetup->SetEnabled(false);
    Print->SetEnabled(true);
}

void TPvStandardPreview::SaveClick(TObject*) {
    if (!ReportPrinter) return;
    std::unique_ptr<TSaveDialog> dialog(new TSaveDialog(Application));
    dialog->Title = PvText::SaveReport;
    dialog->Filter = ExportFilters->BuildSaveFilter();
    dialog->DefaultExt = "PVX";
    if (!dialog->Execute()) return;
    if (!ReportPrinter) return;
    if (dialog->FilterIndex <= 1) {
        ReportPrinter->SaveReportFile(dialog->FileName);
        return;
    }
    // Filter choices count from 1 and the first is the report file itself, so choice 2 is entry 0
    // and choice 4 is entry 2. A choice past the list ends with nothing saved.
    auto entry = static_cast<size_t>(dialog->FilterIndex - 2);
    if (entry >= ExportFilters->FilterEntries.size()) return;
    std::unique_ptr<TReportExportFilter> filter = ExportFilters->FilterEntries[entry]->FilterClass(dialog->FileName);
    ReportPrinter->ExportWithFilter(filter.get());
}

// The control calls this after refreshing its own page, so the status text follows what is on
// display.
void TPvStandardPreview::PvPreviewPageAvailable(TObject*, int32_t) {
    if (!ReportPrinter) return;
    UpdatePageStatus();
    if (ReportPrinter->RunStatus == StatusFinished) {
        PrintSetup->SetEnabled(true);
        Print->SetEnabled(true);
    }
}

// Writes only when the figure has grown by 5 or more: from 0, a 3 is skipped, 5 is shown, 9 is
// skipped and 12 is shown. The clearing test comes last, so the panel ends empty at 100.
void TPvStandardPreview::PvPreviewProgressUpdate(TObject*, int32_t Progress) {
    if (Progress >= ProgressShown + 5) {
        StatusBar->Panels(0)->SetText(std::to_string(Progress) + "%");
        ProgressShown = Progress;
    }
    if (Progress == 0 || Progress == 100) StatusBar->Panels(0)->SetText("");
}
