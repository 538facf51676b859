/*
 * Ties the program's own message queue to the toolkit's event loop. Construction brings up the
 * toolkit, then the screen resolution and the queue, and publishes the global last; destruction
 * takes the owned components down before the queue and the toolkit. Run repeats HandleMessage,
 * which turns to the toolkit only when no queued message was handled, until Terminated is set.
 */
#include "platform/classlib/Application.h"

#include <cctype>
#include <csignal>
#include <stdexcept>

#include "platform/backend/EventFunnel.h"
#include "platform/backend/QtApplication.h"
#include "platform/classlib/Exception.h"
#include "platform/classlib/Screen.h"

TApplication* Application = nullptr;

namespace {

int DefaultArgc = 1;
char DefaultName[] = "pagivex";
char* DefaultArgv[] = {DefaultName, nullptr};

}  // namespace

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr) {
    // Checked before the toolkit is made. The destructor does not run for an object whose
    // constructor throws here, so the global keeps pointing at the first one.
    if (Application) throw std::logic_error("one application object at a time");
    toolkit_ = std::make_unique<QtApplication>(argc, argv);
    Start();
}

TApplication::TApplication() : TApplication(DefaultArgc, DefaultArgv) {}

TApplication::~TApplication() {
    // The windows go while the toolkit is still there.
    DestroyComponents();
    StopMessageQueue();
    toolkit_.reset();
    Application = nullptr;
}

void TApplication::Start() {
    // A write beyond the file-size limit then fails as an I/O error that the
    // streams report, instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    Screen->PixelsPerInch = toolkit_->PrimaryScreenPixelsPerInch();
    StartMessageQueue();
    Application = this;
}

void TApplication::Initialize() {}

void TApplication::ProcessMessages() {
    MessageBarrier barrier;
    HandleQueuedMessages();
    toolkit_->ProcessEvents(false);
}

void TApplication::HandleMessage() {
    if (HandleQueuedMessage()) return;
    toolkit_->ProcessEvents(true);
}

void TApplication::Run() {
    if (!MainForm) return;
    while (!Terminated) HandleMessage();
}

void TApplication::Terminate() {
    Terminated = true;
    // A HandleMessage that is already waiting lets Run see Terminated only once it returns, so it
    // has to be woken.
    WakeMessageLoop();
}

void TApplication::HandleException(const std::exception& E) {
    if (OnException) {
        OnException(this, E);
        return;
    }
    std::string text = E.what();
    const auto* error = dynamic_cast<const Exception*>(&E);
    if (error && !error->Cause.empty()) {
        std::string cause = error->Cause;
        // Only the first letter is lowered: "Cannot save" with the cause "Disk full" reads "Cannot
        // save (disk full)".
        cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
        text += " (" + cause + ")";
    }
    toolkit_->ShowErrorMessage(text);
}
