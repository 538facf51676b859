/*
 * Diverts the application's exception handler into a list and puts the former one back.
 */
#include "tests/support/CaughtExceptions.h"

CaughtExceptions::CaughtExceptions() : previous_(Application->OnException) {
    Application->OnException = [this](TObject*, const std::exception& error) { Messages.push_back(error.what()); };
}

CaughtExceptions::~CaughtExceptions() { Application->OnException = previous_; }
