#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/backend/QtRuntime.h"

int main(int argc, char** argv) {
    // Tests draw offscreen unless a display is named on purpose; test
    // discovery runs without the tests' environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    EnsureToolkitApplication();
    return RUN_ALL_TESTS();
}
