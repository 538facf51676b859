#pragma once

#include "platform/classlib/Form.h"

class TProgressBar;
class TPvPrinter;
class TSpeedButton;

// The small window that shows how far the report has printed itself: the
// printing printer's NotifyWindow while the run lasts. It reads the
// printer's progress on each progress message and shows it in steps of 5.
// Cancel asks the run to stop; the pages printed so far still go out.
class TPvProgressForm : public TForm {
public:
    TPvProgressForm(TComponent* owner, TPvPrinter* printer);
    ~TPvProgressForm() override;

    // Components of the form data, owned by the form.
    TProgressBar* ProgressBar = nullptr;
    TSpeedButton* CancelButton = nullptr;

    void CancelButtonClick(TObject* Sender);

private:
    void WMProgressUpdate(TMessage& message);

    TPvPrinter* printer_;
};
