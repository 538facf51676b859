#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/classlib/Application.h"
#include "platform/classlib/DialogDriver.h"
#include "platform/classlib/PrintDialogDriver.h"
#include "platform/classlib/PrintDriver.h"

namespace {

// Every test starts with the process's own print driver and dialogs, as it
// does when it runs alone: a driver a test installed (one scripted to fail,
// say) goes with the test instead of reaching the tests after it.
class ProcessSeamsReset : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        SetPrintDriver(nullptr);
        SetDialogDriver(nullptr);
        SetPrintDialogDriver(nullptr);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Tests draw offscreen unless a display is named on purpose; test
    // discovery runs without the tests' environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessSeamsReset);
    TApplication application(argc, argv);
    application.Initialize();
    // A message box would wait for a click that never comes; an exception
    // that reaches the default handler unasked for fails the test instead.
    application.OnException = [](TObject*, const std::exception& error) {
        ADD_FAILURE() << "exception reached the application object: " << error.what();
    };
    return RUN_ALL_TESTS();
}
