#pragma once

#include <cstdint>
#include <string>

#include "platform/classlib/Component.h"
#include "platform/classlib/DialogDriver.h"

// The options of the file dialogs, or-ed.
enum TOpenOption : uint32_t {
    ofReadOnly = 0x1,
    ofOverwritePrompt = 0x2,
    ofHideReadOnly = 0x4,
    ofFileMustExist = 0x1000,
    ofEnableSizing = 0x800000,
};
using TOpenOptions = uint32_t;

// The dialog that asks for a file to open. Filter holds pairs of a
// description and its patterns, all separated by '|': "Text (*.txt)|*.txt".
// A pattern matches names in any case. After Execute, FileName is the file
// chosen and FilterIndex (from 1) the filter in force; a name without an
// extension gets DefaultExt when that is set.
class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}

    std::string Title;
    std::string Filter;
    int32_t FilterIndex = 1;
    std::string InitialDir;
    std::string FileName;
    std::string DefaultExt;
    TOpenOptions Options = ofHideReadOnly | ofEnableSizing;

    // Runs the dialog; false when the user cancelled, and then nothing
    // changes.
    bool Execute();

protected:
    virtual FileDialogKind Kind() const { return FileDialogKind::Open; }
};

// The dialog that asks for a file to save into. Without
// ofOverwritePrompt an existing file is taken without a question.
class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;

protected:
    FileDialogKind Kind() const override { return FileDialogKind::Save; }
};

// A message box with the text and an OK button; returns once it is closed.
void ShowMessage(const std::string& text);
