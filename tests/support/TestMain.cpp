#include <gtest/gtest.h>

#include "platform/backend/QtRuntime.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    EnsureToolkitApplication();
    return RUN_ALL_TESTS();
}
