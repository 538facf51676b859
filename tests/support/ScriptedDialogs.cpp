/*
 * Plays the user's part in dialogs from a queue. Answer, Cancel and Fail each append an entry and
 * RunFileDialog takes one from the front, so entries must be scripted in the order the dialogs
 * will be shown.
 */
#include "tests/support/ScriptedDialogs.h"

#include "platform/classlib/Exception.h"

std::shared_ptr<ScriptedDialogs> ScriptedDialogs::Install() {
    auto dialogs = std::make_shared<ScriptedDialogs>();
    dialogs->previous_ = SetDialogDriver(dialogs);
    dialogs->installed_ = true;
    // The test's handle: when it goes, the previous driver is put back,
    // which lets the layer's reference go too.
    return std::shared_ptr<ScriptedDialogs>(dialogs.get(), [dialogs](ScriptedDialogs* self) mutable {
        if (self->installed_) {
            self->installed_ = false;
            SetDialogDriver(std::move(self->previous_));
        }
        // The lambda's own reference has kept the object alive so far; it is dropped last because
        // self is still used above.
        dialogs.reset();
    });
}

ScriptedDialogs::~ScriptedDialogs() = default;

void ScriptedDialogs::Answer(const std::string& fileName, int32_t filterIndex) {
    script_.push_back({FileDialogAnswer{fileName, filterIndex}, {}});
}

void ScriptedDialogs::Cancel() { script_.push_back({std::nullopt, {}}); }

// The text must not be empty: RunFileDialog knows a failure by its text, and an empty one counts
// as a cancel.
void ScriptedDialogs::Fail(const std::string& text) { script_.push_back({std::nullopt, text}); }

bool ScriptedDialogs::RunFileDialog(const FileDialogRequest& request, FileDialogAnswer& answer) {
    Requests.push_back(request);
    if (script_.empty()) return false;
    Scripted next = script_.front();
    script_.pop_front();
    if (!next.Failure.empty()) throw Exception(next.Failure);
    if (!next.Answer) return false;
    answer = *next.Answer;
    return true;
}

void ScriptedDialogs::ShowMessage(const std::string& text) { Messages.push_back(text); }
