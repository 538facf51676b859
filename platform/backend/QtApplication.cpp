#include "platform/backend/QtApplication.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QScreen>
#include <cmath>

QtApplication::QtApplication(int& argc, char** argv) {
    if (!QCoreApplication::instance()) owned_ = std::make_unique<QApplication>(argc, argv);
}

QtApplication::~QtApplication() = default;

void QtApplication::ProcessEvents(bool waitForOne) {
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
    if (waitForOne) flags |= QEventLoop::WaitForMoreEvents;
    QCoreApplication::processEvents(flags);
}

int32_t QtApplication::PrimaryScreenPixelsPerInch() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 96;
    return static_cast<int32_t>(std::lround(screen->logicalDotsPerInch()));
}

void QtApplication::ShowErrorMessage(const std::string& text) {
    QMessageBox::critical(nullptr, QCoreApplication::applicationName(), QString::fromStdString(text));
}
