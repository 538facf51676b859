/*
 * Turns a dialog's properties into a request, runs it modally through the installed driver and
 * copies the answer back only when the user accepted.
 */
#include "platform/classlib/Dialogs.h"

#include <filesystem>
#include <vector>

namespace {

// Splits at each '|' and pairs the parts: "Text|*.txt|All" gives Text with *.txt, then All with
// "*". An empty filter gives no entries.
std::vector<FileFilter> ParseFilter(const std::string& filter) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!filter.empty()) parts.push_back(part);
    std::vector<FileFilter> filters;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) filters.push_back({parts[i], parts[i + 1]});
    // A description without patterns still stands for a choice.
    if (parts.size() % 2 == 1) filters.push_back({parts.back(), "*"});
    return filters;
}

bool HasExtension(const std::string& fileName) { return !std::filesystem::path(fileName).extension().empty(); }

}  // namespace

bool TOpenDialog::Execute() {
    FileDialogRequest request;
    request.Kind = Kind();
    request.Title = Title;
    request.Filters = ParseFilter(Filter);
    request.FilterIndex = FilterIndex;
    request.FileName = FileName;
    request.InitialDir = InitialDir;
    request.ConfirmReplace = (Options & ofOverwritePrompt) != 0;
    request.FileMustExist = (Options & ofFileMustExist) != 0;
    FileDialogAnswer answer;
    // Preset, so a driver that leaves the index alone keeps the current filter.
    answer.FilterIndex = FilterIndex;
    if (!InstalledDialogDriver().RunFileDialog(request, answer)) return false;
    FileName = answer.FileName;
    // With DefaultExt "txt", "notes" becomes "notes.txt" while "notes.dat" stays. DefaultExt
    // carries no dot, as one is added here.
    if (!DefaultExt.empty() && !FileName.empty() && !HasExtension(FileName)) FileName += "." + DefaultExt;
    FilterIndex = answer.FilterIndex;
    return true;
}

void ShowMessage(const std::string& text) { InstalledDialogDriver().ShowMessage(text); }
