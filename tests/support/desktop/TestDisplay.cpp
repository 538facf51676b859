#include "tests/support/desktop/TestDisplay.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/desktop/ChildProgram.h"
#include "tests/support/desktop/Deadline.h"

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

TestDisplay::TestDisplay() = default;
TestDisplay::~TestDisplay() {
    // The script, its server and its window manager share one process group.
    if (services_) ::kill(-services_->Pid(), SIGTERM);
}
TestDisplay::TestDisplay(TestDisplay&&) = default;
TestDisplay& TestDisplay::operator=(TestDisplay&&) = default;

TestDisplay TestDisplay::FromEnvironment() {
    TestDisplay display;
    display.Name = Environment("PV_X_DISPLAY");
    if (display.Name.empty()) {
        std::string why = Environment("PV_X_SKIP");
        display.Absence =
            "no private X display: " + (why.empty() ? "the tests run outside tests/support/with-services" : why);
    }
    return display;
}

std::unique_ptr<TestDisplay> TestDisplay::StartOwn(const std::string& folder) {
    auto display = std::make_unique<TestDisplay>();
    std::filesystem::create_directories(folder);
    std::string state = folder + "/x11-state";
    std::filesystem::remove(state);
    // The same script the test services source; the name or the reason
    // lands in a file once the display is up or failed. The display lives
    // while this process does, also when it ends without its destructors.
    const std::string script = std::string(PV_SOURCE_DIR) + "/tests/support/services/x11.sh";
    const std::string body =
        "build=\"$1\"; cleanup=(); source \"$2\"; "
        "if [ -z \"${PV_X_DISPLAY:-}\" ]; then echo \"skip $PV_X_SKIP\" >\"$1/x11-state.new\"; "
        "else echo \"display $PV_X_DISPLAY\" >\"$1/x11-state.new\"; fi; "
        "mv \"$1/x11-state.new\" \"$1/x11-state\"; "
        "while kill -0 \"$3\" 2>/dev/null; do sleep 1; done; kill 0";
    display->services_ =
        std::make_unique<ChildProgram>(ChildOptions{"/bin/bash",
                                                    {"-c", body, "x11", folder, script, std::to_string(::getpid())},
                                                    {},
                                                    folder + "/x11-services.log"});
    std::string line;
    WaitFor(std::chrono::seconds(30), [&] {
        std::ifstream in(state);
        return static_cast<bool>(std::getline(in, line));
    });
    if (line.rfind("display ", 0) == 0)
        display->Name = line.substr(8);
    else
        display->Absence =
            "no private X display: " + (line.empty() ? "the display did not start in time" : line.substr(5));
    return display;
}
