// The stored form of the standard preview window, object PvStandardPreview,
// laid out at 96 pixels per inch with a text height of 13.
#include <string>

#include "preview/PvStandardPreview.h"

namespace {

// Binds a method of the form to an event. The parameter types come from the method itself, so a
// reference such as FormClose's TCloseAction& stays one and what the handler writes reaches the
// caller. The form is captured by reference and must outlive whatever holds the result.
template <class Form, class... Args>
std::function<void(Args...)> Handler(Form& form, void (Form::*handler)(Args...)) {
    return [&form, handler](Args... args) { (form.*handler)(args...); };
}

// The form owns the button and the tool bar is its parent, so ToolBar1 must be made before the
// first call.
TToolButton* AddToolButton(TPvStandardPreview& form, const char* name, TToolButtonStyle style) {
    auto* button = new TToolButton(&form);
    button->Name = name;
    button->SetStyle(style);
    button->SetParent(form.ToolBar1);
    return button;
}

TToolButton* AddDivider(TPvStandardPreview& form, const char* name) {
    TToolButton* divider = AddToolButton(form, name, tbsDivider);
    divider->SetWidth(8);
    return divider;
}

// Only check-style buttons are grouped: these are the three zoom commands, where choosing one
// replaces another.
TToolButton* AddButton(TPvStandardPreview& form, const char* name, TToolButtonStyle style, const char* hint,
                       int32_t imageIndex, void (TPvStandardPreview::*click)(TObject*)) {
    TToolButton* button = AddToolButton(form, name, style);
    button->SetHint(hint);
    button->SetImageIndex(imageIndex);
    button->Grouped = style == tbsCheck;
    button->OnClick = Handler(form, click);
    return button;
}

}  // namespace

// Sets up the form itself first, then the status bar, tool bar, preview control and images. Each
// component gets the form as its owner, so the raw pointers kept in the form need no deletion of
// their own.
void ReadPvStandardPreviewForm(TPvStandardPreview& form) {
    form.Name = "PvStandardPreview";
    form.SetBounds(229, 191, 652, 579);
    form.SetCaption("Print Preview");
    form.SetColor(clBtnFace);
    // Keys reach the form before the focused control, so FormKeyDown can page and close wherever
    // the focus is.
    form.KeyPreview = true;
    form.OldCreateOrder = true;
    form.Position = poScreenCenter;
    form.SetShowHint(true);
    form.OnClose = Handler(form, &TPvStandardPreview::FormClose);
    form.OnCreate = Handler(form, &TPvStandardPreview::FormCreate);
    form.OnKeyDown = Handler(form, &TPvStandardPreview::FormKeyDown);
    // FormResize uses PvPreview, which is made further down, so no resize may arrive before then.
    form.OnResize = Handler(form, &TPvStandardPreview::FormResize);

    form.StatusBar = new TStatusBar(&form);
    form.StatusBar->Name = "StatusBar";
    form.StatusBar->SetHeight(19);
    form.StatusBar->SetAlign(alBottom);
    form.StatusBar->SetParent(&form);
    // The order of the two panels matters: PvPreviewProgressUpdate writes to panel 0 and
    // UpdatePageStatus to panel 1.
    TStatusPanel* progress = form.StatusBar->AddPanel();
    progress->SetAlignment(taRightJustify);
    progress->SetWidth(40);
    progress->SetText("0%");
    TStatusPanel* page = form.StatusBar->AddPanel();
    page->SetWidth(50);
    page->SetText("Page");

    form.ToolBar1 = new TToolBar(&form);
    form.ToolBar1->Name = "ToolBar1";
    form.ToolBar1->SetAlign(alTop);
    form.ToolBar1->SetParent(&form);
    form.ToolBar1->SetAutoSize(true);
    form.ToolBar1->SetBorderWidth(2);
    form.ToolBar1->SetFlat(true);
    form.ToolBar1->ShowCaptions = false;

    form.ToolButton1 = AddDivider(form, "ToolButton1");
    form.ZoomFit = AddButton(form, "ZoomFit", tbsCheck, "Zoom to fit", 0, &TPvStandardPreview::ZoomToFitClick);
    form.Zoom100 = AddButton(form, "Zoom100", tbsCheck, "100%", 1, &TPvStandardPreview::ZoomTo100Click);
    form.ZoomToWidth =
        AddButton(form, "ZoomToWidth", tbsCheck, "Zoom to width", 2, &TPvStandardPreview::ZoomToWidthClick);
    form.Separator1 = AddDivider(form, "Separator1");
    form.FirstPage = AddButton(form, "FirstPage", tbsButton, "First page", 3, &TPvStandardPreview::FirstPageClick);
    form.PreviousPage =
        AddButton(form, "PreviousPage", tbsButton, "Previous page", 4, &TPvStandardPreview::PrevPageClick);
    form.ToolButton2 = AddButton(form, "ToolButton2", tbsButton, "Next page", 5, &TPvStandardPreview::NextPageClick);
    form.LastPage = AddButton(form, "LastPage", tbsButton, "Last page", 6, &TPvStandardPreview::LastPageClick);
    form.Separator2 = AddDivider(form, "Separator2");
    form.PrintSetup =
        AddButton(form, "PrintSetup", tbsButton, "Printer setup", 7, &TPvStandardPreview::PrintSetupClick);
    // Stays off until PvPreviewPageAvailable sees a finished run; LoadClick turns it off again.
    form.PrintSetup->SetEnabled(false);
    form.Print = AddButton(form, "Print", tbsButton, "Print", 8, &TPvStandardPreview::PrintClick);
    // Turned on for a finished run, by CreateForPrinter or PvPreviewPageAvailable, and after a
    // report file is loaded.
    form.Print->SetEnabled(false);
    form.Separator3 = AddDivider(form, "Separator3");
    form.SaveReport = AddButton(form, "SaveReport", tbsButton, "Save Report", 10, &TPvStandardPreview::SaveClick);
    form.LoadReport = AddButton(form, "LoadReport", tbsButton, "Load Report", 9, &TPvStandardPreview::LoadClick);
    form.Separator4 = AddDivider(form, "Separator4");

    form.ExitButton = new TSpeedButton(&form);
    form.ExitButton->Name = "ExitButton";
    form.ExitButton->SetBounds(293, 2, 40, 22);
    form.ExitButton->SetCaption("&Close");
    form.ExitButton->OnClick = Handler(form, &TPvStandardPreview::ExitClick);
    form.ExitButton->SetParent(form.ToolBar1);

    form.PvPreview = new TPvPreview(&form);
    form.PvPreview->Name = "PvPreview";
    form.PvPreview->SetAlign(alClient);
    form.PvPreview->SetParent(&form);
    form.PvPreview->HorzScrollBar.SetTracking(true);
    form.PvPreview->VertScrollBar.SetTracking(true);
    // No printer is attached yet, so this call is refused and PageNumber keeps its initial 1.
    form.PvPreview->SetPageNumber(1);
    // Lays out a Letter page: 215.9 by 279.4 rounds to 216 by 279 at 100 percent, and the four
    // extra pixels make the image 220 by 283.
    form.PvPreview->SetZoom(100);
    form.PvPreview->OnPageAvailable = Handler(form, &TPvStandardPreview::PvPreviewPageAvailable);
    form.PvPreview->OnProgressUpdate = Handler(form, &TPvStandardPreview::PvPreviewProgressUpdate);

    form.Images = new TImageList(&form);
    form.Images->Name = "Images";
    // A glyph's place here is the image index the buttons use, from 0 for zoom-fit to 10 for
    // save-report, so inserting one in the middle shifts the icons after it.
    for (const char* glyph : {"zoom-fit", "zoom-100", "zoom-width", "first-page", "previous-page", "next-page",
                              "last-page", "printer-setup", "print", "load-report", "save-report"})
        form.Images->AddGlyph(std::string("preview/") + glyph + ".svg");

    // References between components are resolved once all are made.
    form.ToolBar1->SetImages(form.Images);
    form.FormDataRead();
}
