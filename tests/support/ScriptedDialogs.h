#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/classlib/DialogDriver.h"

// A dialog driver whose answers the test gives in advance and which records
// every dialog asked for and every message shown. A file dialog with no
// answer left is cancelled. Installed while it lives.
class ScriptedDialogs : public DialogDriver {
public:
    // Installs a new one for the process and puts the previous one back
    // when the returned handle goes.
    static std::shared_ptr<ScriptedDialogs> Install();
    ~ScriptedDialogs() override;

    // The next file dialog is answered with this file (and filter index).
    void Answer(const std::string& fileName, int32_t filterIndex = 1);
    void Cancel();
    // The next file dialog fails with an Exception of that text.
    void Fail(const std::string& text);

    std::vector<FileDialogRequest> Requests;
    std::vector<std::string> Messages;

    bool RunFileDialog(const FileDialogRequest& request, FileDialogAnswer& answer) override;
    void ShowMessage(const std::string& text) override;

private:
    struct Scripted {
        std::optional<FileDialogAnswer> Answer;
        std::string Failure;
    };
    std::deque<Scripted> script_;
    std::shared_ptr<DialogDriver> previous_;
    bool installed_ = false;
};
