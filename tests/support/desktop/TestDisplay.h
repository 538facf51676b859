#pragma once

#include <memory>
#include <string>

class ChildProgram;

// The private X display that the program under test shows its windows on:
// an Xvfb server with a small real window manager, set up by
// tests/support/services/x11.sh.
class TestDisplay {
public:
    // The display that tests/support/with-services started for this run;
    // its name is empty when there is none.
    static TestDisplay FromEnvironment();
    // Starts a display of its own with the same set-up, in the given
    // folder, for programs that run outside with-services (the benchmarks).
    // Its name is empty when it could not start.
    static std::unique_ptr<TestDisplay> StartOwn(const std::string& folder);

    TestDisplay();
    ~TestDisplay();
    TestDisplay(TestDisplay&&);
    TestDisplay& operator=(TestDisplay&&);

    // The display name, such as ":3"; empty when there is no display.
    std::string Name;
    // Why there is no display, for a skipped test.
    std::string Absence;

private:
    std::unique_ptr<ChildProgram> services_;
};
