// The built program ends on a terminal's Ctrl+C, SIGTERM and SIGHUP as it
// ends when its window closes: exit code 0, no page file left behind. It
// runs on the offscreen platform here; the desktop tests drive it on a
// display.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/ReportRun.h"
#include "tests/support/desktop/ChildProgram.h"

using namespace std::chrono_literals;

namespace {

// Whether the process has a handler of its own for the signal, as its
// status in /proc tells.
bool Catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (signal - 1)) & 1;
    }
    return false;
}

}  // namespace

TEST(PagivexSignalTest, SigintSigtermAndSighupEndTheProgramWithCodeZeroAndNoPageFileLeft) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ScratchFolder temp;
        ChildOptions options;
        options.Program = std::string(PV_BINARY_DIR) + "/shell/pagivex";
        options.Environment = {{"QT_QPA_PLATFORM", "offscreen"}, {"TMPDIR", temp.Path()}};
        options.LogFile = temp.File("log");
        ChildProgram program(options);
        auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!Catches(program.Pid(), signal) && program.Running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(Catches(program.Pid(), signal)) << strsignal(signal) << ": " << program.LogTail();
        // Let it reach its wait; a signal before that ends it the same way.
        std::this_thread::sleep_for(300ms);
        program.Signal(signal);
        EXPECT_EQ(program.WaitForExit(20s), 0) << strsignal(signal) << ": " << program.LogTail();
        for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
            EXPECT_NE(entry.path().filename().string().rfind("PVX", 0), 0u) << entry.path();
    }
}
