/*
 * Builds the progress window in code and links it to a printer it does not own. The constructor
 * creates the bar and the button, then registers the handler for the progress message. From then
 * on each message makes the form read the printer's percentage, and a click on Cancel passes a
 * cancel request back to the printer. Both paths do nothing when the printer is null.
 */
#include "reportpack/PvProgressForm.h"

#include "platform/classlib/ProgressBar.h"
#include "platform/classlib/SpeedButton.h"
#include "printing/PvMessages.h"
#include "printing/PvPrinter.h"

namespace {

// The form data of the progress window, laid out at 96 pixels per inch.
void ReadPvProgressForm(TPvProgressForm& form) {
    form.Name = "PvProgressForm";
    form.SetCaption("Printing progress");
    form.SetClientSize(300, 72);
    form.Position = poScreenCenter;
    form.ProgressBar = new TProgressBar(&form);
    form.ProgressBar->Name = "ProgressBar";
    form.ProgressBar->SetBounds(12, 12, 276, 16);
    form.ProgressBar->SetRange(0, 100);
    form.ProgressBar->SetParent(&form);
    form.CancelButton = new TSpeedButton(&form);
    form.CancelButton->Name = "CancelButton";
    form.CancelButton->SetBounds(112, 40, 75, 22);
    form.CancelButton->SetCaption("Cancel");
    form.CancelButton->OnClick = [&form](TObject* Sender) { form.CancelButtonClick(Sender); };
    form.CancelButton->SetParent(&form);
}

}  // namespace

TPvProgressForm::TPvProgressForm(TComponent* owner, TPvPrinter* printer) : TForm(owner), printer_(printer) {
    ReadPvProgressForm(*this);
    FormDataRead();
    SetMessageHandler(ProgressUpdateMessage, &TPvProgressForm::WMProgressUpdate);
    AfterConstruction();
}

// The handle goes here, while this class's own members still exist, and not later in the base
// class's destructor.
TPvProgressForm::~TPvProgressForm() { DestroyHandle(); }

void TPvProgressForm::CancelButtonClick(TObject* /*Sender*/) {
    if (printer_) printer_->RequestCancel();
}

void TPvProgressForm::WMProgressUpdate(TMessage& /*message*/) {
    if (!printer_) return;
    int32_t percent = printer_->ProgressPercent;
    // Other values leave the bar where it stands: 10 moves it, 11 to 14 do not, 15 moves it again.
    if (percent % 5 == 0) ProgressBar->SetPosition(percent);
}
