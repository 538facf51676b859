#include "tests/support/ScriptedPrintDialog.h"

#include <utility>

std::shared_ptr<ScriptedPrintDialog> ScriptedPrintDialog::Install() {
    auto dialog = std::make_shared<ScriptedPrintDialog>();
    dialog->previous_ = SetPrintDialogDriver(dialog);
    // The test's handle: when it goes, the previous driver is put back,
    // which lets the layer's reference go too.
    return std::shared_ptr<ScriptedPrintDialog>(dialog.get(), [dialog](ScriptedPrintDialog* self) mutable {
        SetPrintDialogDriver(std::move(self->previous_));
        dialog.reset();
    });
}

bool ScriptedPrintDialog::Execute(PrintDialogChoices& choices) {
    Shown.push_back(choices);
    return Answer ? Answer(choices) : false;
}
