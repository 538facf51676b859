#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the file dialogs and the message box stand on: the toolkit's own
// dialogs, or a scripted stand-in that tests answer and inspect.

enum class FileDialogKind : uint8_t { Open, Save };

struct FileFilter {
    std::string Description;
    // Patterns separated by ';', e.g. "*.PVX".
    std::string Patterns;
};

struct FileDialogRequest {
    FileDialogKind Kind = FileDialogKind::Open;
    std::string Title;
    std::vector<FileFilter> Filters;
    // 1 for the first filter.
    int32_t FilterIndex = 1;
    std::string FileName;
    std::string InitialDir;
    // The dialog asks before it hands back an existing file to replace.
    bool ConfirmReplace = false;
    // The dialog hands back only a file that exists.
    bool FileMustExist = false;
};

struct FileDialogAnswer {
    std::string FileName;
    int32_t FilterIndex = 1;
};

class DialogDriver {
public:
    virtual ~DialogDriver() = default;
    // Runs the dialog modally; false when the user cancelled.
    virtual bool RunFileDialog(const FileDialogRequest& request, FileDialogAnswer& answer) = 0;
    // A modal box with the text and an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
};

// Installs the driver for the process; without one the toolkit's dialogs
// are used. Returns the one installed before, for a test to put back.
std::shared_ptr<DialogDriver> SetDialogDriver(std::shared_ptr<DialogDriver> driver);
DialogDriver& InstalledDialogDriver();
// The toolkit's dialogs.
std::shared_ptr<DialogDriver> NewToolkitDialogDriver();
