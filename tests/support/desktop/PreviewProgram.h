#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/desktop/ChildProgram.h"
#include "tests/support/desktop/Image.h"
#include "tests/support/desktop/PageMark.h"
#include "tests/support/desktop/XSession.h"

// The tool bar's commands from left to right, as the window lays them out:
// three zoom buttons | four paging buttons | printer setup, print | save,
// load | the Close button.
enum class Tool {
    ZoomFit,
    Zoom100,
    ZoomToWidth,
    FirstPage,
    PreviousPage,
    NextPage,
    LastPage,
    PrinterSetup,
    Print,
    SaveReport,
    LoadReport,
    Close,
};
inline constexpr int ToolCount = 12;

// The built program running on the private display, seen and driven the way
// its user sees and drives it. Everything the tests know about how the
// window looks lives here: its title, its tool bar, its paper, its dialogs.
class PreviewProgram {
public:
    static constexpr const char* WindowTitle = "Print Preview";
    // The program as the build makes it.
    static std::string BuiltProgram();

    // Starts the program on the session's display. The folder becomes its
    // home and temporary folder, so that Qt's own settings stay out of the
    // user's home and leftover page files can be seen; environment adds to
    // or changes what it inherits.
    PreviewProgram(XSession& session, const std::string& folder,
                   const std::map<std::string, std::string>& environment = {});

    ChildProgram& Process() { return *process_; }
    const std::string& TemporaryFolder() const { return temporary_; }
    // The names in the temporary folder now.
    std::vector<std::string> TemporaryFiles() const;
    std::string LogTail() const { return process_->LogTail(); }

    // Waits for the main window to show with its title; false when it did
    // not within the time.
    bool WaitForWindow(std::chrono::milliseconds limit);
    XWindowId Window() const { return window_; }
    Image Shot() { return session_.Capture(window_); }

    // Finds the tool bar's buttons in a screenshot. Best called while every
    // button is enabled (disabled glyphs are faint); false, with a reason
    // in ToolBarProblem, when the tool bar does not show as expected.
    bool LocateToolBar();
    const std::string& ToolBarProblem() const { return toolBarProblem_; }
    // Clicks a tool button; LocateToolBar must have succeeded.
    void Press(Tool tool);
    // Presses keys with the main window focused.
    void Keys(const std::string& keys);

    // The preview's paper in a screenshot, if one is drawn.
    static std::optional<PaperOnScreen> FindPaper(const Image& shot);
    // The page mark shown now; 0 when no marked page shows.
    int ShownMark();
    // Waits until the paper shows the mark of page n (its squares).
    bool WaitForMark(int page, std::chrono::milliseconds limit);
    // Waits until the paper shows and satisfies the condition.
    std::optional<PaperOnScreen> WaitForPaper(const std::function<bool(const PaperOnScreen&)>& condition,
                                              std::chrono::milliseconds limit);

    // A window of the program other than the main window, once one shows.
    XWindowId WaitForDialog(std::chrono::milliseconds limit);
    // Waits until no window but the main window shows.
    bool WaitForNoDialog(std::chrono::milliseconds limit);
    // Runs the file dialog that a tool button opens: types the path into
    // its file name and confirms. False when no dialog came or it did not go.
    bool ChooseFile(Tool opener, const std::string& path);

private:
    XSession& session_;
    std::string temporary_;
    std::unique_ptr<ChildProgram> process_;
    XWindowId window_ = 0;
    std::vector<std::pair<int, int>> tools_;  // centre of each button
    std::string toolBarProblem_;
};
