// The built program's start where the machine lacks what it prints on: a
// default printer that is not there. It runs on the offscreen platform
// here, with the private scheduler's queues installed.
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
