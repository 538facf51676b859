#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/classlib/Application.h"

int main(int argc, char** argv) {
    // Tests draw offscreen unless a display is named on purpose; test
    // discovery runs without the tests' environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    TApplication application(argc, argv);
    application.Initialize();
    // A message box would wait for a click that never comes; an exception
    // that reaches the default handler unasked for fails the test instead.
    application.OnException = [](TObject*, const std::exception& error) {
        ADD_FAILURE() << "exception reached the application object: " << error.what();
    };
    return RUN_ALL_TESTS();
}
