#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/classlib/PrintDialogDriver.h"

// A print dialog that tests answer: it keeps what each showing was preset
// with and answers through Answer, which may change the choices and gives
// whether the user confirmed. Without an Answer every dialog is cancelled.
// Installed while the test's handle lives.
class ScriptedPrintDialog : public PrintDialogDriver {
public:
    // Installs a new one for the process and puts the previous one back
    // when the returned handle goes.
    static std::shared_ptr<ScriptedPrintDialog> Install();

    std::vector<PrintDialogChoices> Shown;
    std::function<bool(PrintDialogChoices&)> Answer;

    bool Execute(PrintDialogChoices& choices) override;

private:
    std::shared_ptr<PrintDialogDriver> previous_;
};
