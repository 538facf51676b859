#pragma once

#include <functional>
#include <vector>

#include "platform/classlib/PrintDialogDriver.h"

// A print dialog that tests answer: it keeps what each showing was preset
// with and answers through Answer, which may change the choices and gives
// whether the user confirmed. Without an Answer every dialog is cancelled.
class ScriptedPrintDialog : public PrintDialogDriver {
public:
    std::vector<PrintDialogChoices> Shown;
    std::function<bool(PrintDialogChoices&)> Answer;

    bool Execute(PrintDialogChoices& choices) override;
};

// Installs a new scripted dialog for the process and gives it; it stays
// installed until another driver (none: the toolkit's) is.
ScriptedPrintDialog& InstallScriptedPrintDialog();
