// A termination signal reaches the application on its message loop, also
// while a modal dialog runs a loop of its own, and that dialog is cancelled
// so that the program can end.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDialog>
#include <QTimer>

#include "platform/classlib/Application.h"
#include "platform/classlib/TerminationSignals.h"

TEST(TerminationSignalsWidgetTest, ASignalTerminatesTheApplicationAndCancelsAnOpenModalDialog) {
    TerminateApplicationOnSignals();
    QDialog dialog;
    QTimer::singleShot(0, [] { ::raise(SIGHUP); });
    // Should the signal be lost, the dialog still ends and the test fails.
    QTimer::singleShot(10000, &dialog, &QDialog::accept);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(Application->Terminated);
    Application->Terminated = false;
}
