#pragma once

#include <string>
#include <vector>

#include "platform/classlib/Application.h"

// While it lives, exceptions that reach the application object's default
// handler are collected here instead of failing the test.
class CaughtExceptions {
public:
    CaughtExceptions();
    ~CaughtExceptions();
    CaughtExceptions(const CaughtExceptions&) = delete;
    CaughtExceptions& operator=(const CaughtExceptions&) = delete;

    std::vector<std::string> Messages;

private:
    TExceptionEvent previous_;
};
