#pragma once

#include <exception>
#include <functional>
#include <memory>

#include "platform/classlib/Component.h"

class QtApplication;
class TWinControl;

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

// The application object: the program's message loop, its default handler
// of exceptions and the owner of its windows, which it destroys at its own
// end, the last created first. There is one at a time, reached through the
// global Application.
class TApplication : public TComponent {
public:
    // argc and argv must outlive the object (the program's main arguments).
    // Raises Exception "no display: ..." (and no window can show) where no
    // window system can be reached.
    TApplication(int& argc, char** argv);
    TApplication();
    ~TApplication() override;

    // The program's start-up step; the object is ready once it is made.
    void Initialize();
    // Handles every message already queued (posted ones included), not those
    // that their handlers post; waits for none.
    void ProcessMessages();
    // Handles one message, waiting for one when none is queued.
    void HandleMessage();
    // The loop of a program with a main form: messages until Terminated.
    // Without a main form it returns at once.
    void Run();
    // Asks the loop to end: Terminated becomes true and a waiting
    // HandleMessage returns.
    void Terminate();
    // The default handler of an exception that left a handler: OnException
    // when it is set, else a message box with the exception's message, and
    // its cause after it where the class library knows one. The program
    // goes on.
    void HandleException(const std::exception& E);

    bool Terminated = false;
    TWinControl* MainForm = nullptr;
    TExceptionEvent OnException;

private:
    void Start();

    std::unique_ptr<QtApplication> toolkit_;
};

extern TApplication* Application;
