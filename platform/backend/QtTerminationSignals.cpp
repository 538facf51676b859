#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "platform/backend/EventFunnel.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/TerminationSignals.h"

namespace {

// The signal handler writes one byte into this pipe and does nothing else;
// the loop reads it.
int SignalPipe[2] = {-1, -1};

void WakeOnSignal(int) {
    int saved = errno;
    char signalled = 1;
    [[maybe_unused]] ssize_t written = ::write(SignalPipe[1], &signalled, 1);
    errno = saved;
}

void DrainSignalPipe() {
    char bytes[16];
    while (::read(SignalPipe[0], bytes, sizeof bytes) > 0) {
    }
}

// A modal dialog runs a loop of its own, which would keep the program
// waiting for a click; a terminating application cancels it.
void CancelModalDialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->isModal()) dialog->done(QDialog::Rejected);
    }
}

void TerminateOnWake() {
    DrainSignalPipe();
    RunGuarded([] {
        if (Application) Application->Terminate();
        CancelModalDialogs();
    });
}

}  // namespace

void TerminateApplicationOnSignals() {
    if (SignalPipe[0] >= 0 || !QCoreApplication::instance()) return;
    if (::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // The toolkit application owns the notifier, so it never outlives it.
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { TerminateOnWake(); });
    struct sigaction action = {};
    action.sa_handler = WakeOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}
