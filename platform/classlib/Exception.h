#pragma once

#include <exception>
#include <string>

// The one base of every error the class library raises: a message text that
// the application object shows when the exception leaves a handler.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }

    std::string Message;
    // The system's reason, where it is known ("No space left on device"):
    // the message stays the class library's own, and a message box may add
    // the reason after it.
    std::string Cause;
};

// Replaces the first %s of a message template with the argument.
std::string FormatMessage(const std::string& pattern, const std::string& argument);

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(const std::string& fileName);
};

class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const std::string& fileName);
};

class EReadError : public EStreamError {
public:
    EReadError();
};

class EWriteError : public EStreamError {
public:
    EWriteError();
};

class EInvalidGraphic : public Exception {
public:
    EInvalidGraphic();
};
