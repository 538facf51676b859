#pragma once

#include <cstdint>

#include "platform/classlib/Form.h"
#include "platform/classlib/ImageList.h"
#include "platform/classlib/SpeedButton.h"
#include "platform/classlib/StatusBar.h"
#include "platform/classlib/ToolBar.h"
#include "platform/classlib/ToolButton.h"
#include "preview/PvPreview.h"

class TPvPrinter;

// The standard preview window: the pages of one report printer in its
// preview control, with a tool bar for zoom, paging, printing, saving and
// loading, a status bar with the page position and the progress, and keys
// for paging and closing. Built from its form data (PvStandardPreviewForm);
// the components are owned by the window as components.
class TPvStandardPreview : public TForm {
public:
    // The form's own construction: the window and its components from the
    // form data; FormCreate runs at its end.
    explicit TPvStandardPreview(TComponent* owner);
    ~TPvStandardPreview() override;

    // Makes the window for the printer (required), attached to it and
    // maximized once shown, but not yet on screen.
    static TPvStandardPreview* CreateForPrinter(TComponent* owner, TPvPrinter* printer);

    TStatusBar* StatusBar = nullptr;
    TToolBar* ToolBar1 = nullptr;
    TToolButton* ZoomFit = nullptr;
    TToolButton* Zoom100 = nullptr;
    TToolButton* ZoomToWidth = nullptr;
    TToolButton* Separator1 = nullptr;
    TToolButton* FirstPage = nullptr;
    TToolButton* PreviousPage = nullptr;
    TToolButton* ToolButton2 = nullptr;
    TToolButton* LastPage = nullptr;
    TToolButton* Separator2 = nullptr;
    TToolButton* PrintSetup = nullptr;
    TToolButton* Print = nullptr;
    TToolButton* Separator3 = nullptr;
    TToolButton* SaveReport = nullptr;
    TToolButton* LoadReport = nullptr;
    TToolButton* Separator4 = nullptr;
    TImageList* Images = nullptr;
    TToolButton* ToolButton1 = nullptr;
    TSpeedButton* ExitButton = nullptr;
    TPvPreview* PvPreview = nullptr;
    // The printer shown; not owned, none once the window closed.
    TPvPrinter* ReportPrinter = nullptr;
    // The last percentage written to status panel 0; never reset.
    int32_t ProgressShown = 0;

    // Shows the window without waiting, then the page status.
    void ShowWithStatus();
    // Status panel 1: "Page <n> of <total>".
    void UpdatePageStatus();

    // The published handlers, wired by the form data.
    void FormCreate(TObject* Sender);
    void FormResize(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void ZoomToFitClick(TObject* Sender);
    void ZoomTo100Click(TObject* Sender);
    void ZoomToWidthClick(TObject* Sender);
    void FirstPageClick(TObject* Sender);
    void PrevPageClick(TObject* Sender);
    void NextPageClick(TObject* Sender);
    void LastPageClick(TObject* Sender);
    void PrintClick(TObject* Sender);
    void PrintSetupClick(TObject* Sender);
    void SaveClick(TObject* Sender);
    void LoadClick(TObject* Sender);
    void ExitClick(TObject* Sender);
    void PvPreviewPageAvailable(TObject* Sender, int32_t PageNum);
    void PvPreviewProgressUpdate(TObject* Sender, int32_t Progress);

private:
    // Processes the pending messages; false when the window went meanwhile.
    bool ProcessPendingMessages();
    void GoToPage(int32_t page);
    // Whether the printer's list holds a printer; tells the user when not.
    bool PrinterInstalled();
};

// The form data of TPvStandardPreview: makes its components in their order,
// sets their properties and wires the handlers.
void ReadPvStandardPreviewForm(TPvStandardPreview& form);
