// The built program's start where the machine lacks what it shows or prints
// on: a default printer that is not there, no display at all. It runs on the
// offscreen platform here, with the private scheduler's queues installed.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/CupsQueue.h"
#include "tests/support/ReportRun.h"
#include "tests/support/desktop/ChildProgram.h"

using namespace std::chrono_literals;

namespace {

std::string BuiltProgram() { return std::string(PV_BINARY_DIR) + "/shell/pagivex"; }

}  // namespace

// An empty or stale choice of default printer is no reason not to start:
// the program runs into its wait like any other and ends on SIGTERM as
// after a close.
TEST(PagivexStartTest, ADefaultPrinterThatIsNotThereCountsAsNone) {
    CupsQueue queue = CupsQueue::FromEnvironment();
    if (queue.Name.empty()) GTEST_SKIP() << CupsQueue::Absence();
    for (const char* setting : {"LPDEST=", "LPDEST=nowhere", "PRINTER=", "PRINTER=nowhere"}) {
        SCOPED_TRACE(setting);
        ScratchFolder temp;
        ChildOptions options;
        // Through env, which can set a variable empty.
        options.Program = "/usr/bin/env";
        options.Arguments = {"-u", "LPDEST", "-u", "PRINTER", setting, BuiltProgram()};
        options.Environment = {{"QT_QPA_PLATFORM", "offscreen"}, {"TMPDIR", temp.Path()}};
        options.LogFile = temp.File("log");
        ChildProgram program(options);
        EXPECT_EQ(program.WaitForExit(2s), std::nullopt) << program.LogTail();
        program.Signal(SIGTERM);
        EXPECT_EQ(program.WaitForExit(20s), 0) << program.LogTail();
        EXPECT_EQ(program.LogTail().find("pagivex:"), std::string::npos) << program.LogTail();
    }
}

TEST(PagivexStartTest, WithoutADisplayItSaysSoInOneLineAndEndsWithoutAnAbort) {
    ScratchFolder temp;
    ChildOptions options;
    options.Program = BuiltProgram();
    // No X display, no Wayland one: a runtime folder without its socket.
    options.Environment = {{"DISPLAY", ""},
                           {"WAYLAND_DISPLAY", ""},
                           {"QT_QPA_PLATFORM", ""},
                           {"XDG_RUNTIME_DIR", temp.Path()},
                           {"TMPDIR", temp.Path()}};
    options.LogFile = temp.File("log");
    ChildProgram program(options);
    EXPECT_EQ(program.WaitForExit(20s), 1);
    const std::string log = program.LogTail();
    EXPECT_EQ(log.rfind("pagivex: no display: ", 0), 0u) << log;
    EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
}
