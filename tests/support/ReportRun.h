#pragma once

#include <functional>
#include <memory>
#include <string>

class TCanvas;
class TPvPrinter;

// Runs a report of the given number of pages into the printer, as the
// report component does: BeginDocument, NewPage and drawing for each page,
// EndDocument. Each page carries the text "Page <n>" unless draw is given.
void RunPages(TPvPrinter& printer, int pages, const std::function<void(TCanvas&, int page)>& draw = {});

// Writes a report file of the given number of pages recorded at
// width x height pixels of the screen, plain or coded.
void WriteReportFile(const std::string& fileName, int pages, int width, int height, bool coded = false);

// A folder of its own under the temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
