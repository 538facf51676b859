// The desktop test support on a stand-in window, so that a fault in the
// support shows apart from one in the program: the private display and its
// window manager, starting and ending a child, reading windows and pixels,
// typing into the toolkit's file dialog, reading a message box.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "tests/support/ReportRun.h"
#include "tests/support/desktop/ChildProgram.h"
#include "tests/support/desktop/Deadline.h"
#include "tests/support/desktop/PreviewProgram.h"
#include "tests/support/desktop/TestDisplay.h"
#include "tests/support/desktop/XSession.h"

using namespace std::chrono_literals;

namespace {

class DesktopSupportTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (display.Name.empty()) GTEST_SKIP() << display.Absence;
        session = std::make_unique<XSession>(display.Name);
        standIn = std::make_unique<ChildProgram>(
            ChildOptions{PV_STAND_IN,
                         {},
                         {{"DISPLAY", display.Name}, {"QT_QPA_PLATFORM", "xcb"}, {"HOME", folder.Path()}},
                         folder.File("stand-in.log")});
        // The pattern is anchored at both ends because the title grows once a file is chosen; only
        // the plain title is the starting state.
        window = session->FindWindow(standIn->Pid(), "^Stand-in$", 20s);
        ASSERT_NE(window, 0u) << standIn->LogTail();
    }

    // Members are destroyed in reverse order, so the child goes before the session and before the
    // folder that holds its home and its log.
    TestDisplay display = TestDisplay::FromEnvironment();
    ScratchFolder folder;
    std::unique_ptr<XSession> session;
    std::unique_ptr<ChildProgram> standIn;
    XWindowId window = 0;
};

}  // namespace

TEST_F(DesktopSupportTest, TheWindowManagerMaximisesAndTheScreenshotShowsTheFramedSheet) {
    ASSERT_TRUE(WaitFor(10s, [&] { return session->Maximised(window); }));
    EXPECT_EQ(session->Geometry(window).Width, session->ScreenWidth());
    std::optional<PaperOnScreen> sheet;
    // The predicate stores what it finds, so the checks below measure the very sheet that ended
    // the wait.
    ASSERT_TRUE(
        WaitFor(10s, [&] { return (sheet = PreviewProgram::FindPaper(session->Capture(window))).has_value(); }));
    EXPECT_EQ(sheet->Width, 200);
    EXPECT_EQ(sheet->Height, 300);
    EXPECT_TRUE(sheet->Whole);
}

TEST_F(DesktopSupportTest, APathTypedIntoTheFileDialogReachesTheProgram) {
    session->Activate(window);
    session->Keys("o");
    XWindowId dialog = 0;
    // Being shown is not enough: keys go to the active window, so typing waits until the dialog is
    // active too.
    ASSERT_TRUE(WaitFor(10s, [&] {
        for (XWindowId shown : session->ShownWindows(standIn->Pid()))
            if (shown != window) dialog = shown;
        return dialog != 0 && session->ActiveWindow() == dialog;
    }));
    // The toolkit's open dialog asks for a file that exists.
    const std::string path = folder.File("some report.pvx");
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before its path is typed. The space in its name is typed as well.
    std::ofstream(path) << "report";
    session->Type(path);
    session->Keys("Return");
    EXPECT_TRUE(WaitFor(10s, [&] { return session->Title(window) == "Stand-in " + path; })) << session->Title(window);
}

TEST_F(DesktopSupportTest, AMessageBoxGivesItsTextAndEscEndsTheChildWithCodeZero) {
    session->Activate(window);
    session->Keys("m");
    XWindowId box = 0;
    ASSERT_TRUE(WaitFor(10s, [&] {
        for (XWindowId shown : session->ShownWindows(standIn->Pid()))
            if (shown != window) box = shown;
        return box != 0 && session->ActiveWindow() == box;
    }));
    // The text is read while the box is still open. Return then closes it, and the main window is
    // activated again so that Escape reaches it and not the box.
    std::string text = session->MessageText(box);
    EXPECT_NE(text.find("File does not exist"), std::string::npos) << text;
    session->Keys("Return");
    session->Activate(window);
    session->Keys("Escape");
    EXPECT_EQ(standIn->WaitForExit(10s), 0);
}
