/*
 * Creates a QApplication on first need, with static arguments because Qt keeps referring to them.
 */
#include "platform/backend/QtRuntime.h"

#include <QApplication>

void EnsureToolkitApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "pagivex";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
}
