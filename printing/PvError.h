#pragma once

#include "platform/classlib/Exception.h"

// Misuse of the report printer.
class EPvError : public Exception {
public:
    using Exception::Exception;
};
