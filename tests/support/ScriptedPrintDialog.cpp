#include "tests/support/ScriptedPrintDialog.h"

#include <memory>

bool ScriptedPrintDialog::Execute(PrintDialogChoices& choices) {
    Shown.push_back(choices);
    return Answer ? Answer(choices) : false;
}

ScriptedPrintDialog& InstallScriptedPrintDialog() {
    auto dialog = std::make_unique<ScriptedPrintDialog>();
    ScriptedPrintDialog& installed = *dialog;
    SetPrintDialogDriver(std::move(dialog));
    return installed;
}
