#include "platform/backend/QtApplication.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QScreen>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/classlib/Exception.h"

namespace {

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

bool WaylandDisplayThere() {
    if (IsSet("WAYLAND_DISPLAY")) return true;
    // Without the variable a Wayland client looks for the compositor's
    // default socket.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "wayland-0", error);
}

// Why none of the window systems the toolkit would try can be reached,
// empty when one can. The toolkit ends the process with an abort when it
// finds none, so the question is asked before it is started. Platforms that
// need no display server (the offscreen one of the tests, among others) are
// taken as reachable.
std::string MissingDisplay() {
    QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    QList<QByteArray> platforms = chosen.isEmpty() ? QList<QByteArray>{"xcb", "wayland"} : chosen.split(';');
    bool wantsX = false;
    bool wantsWayland = false;
    for (const QByteArray& entry : platforms) {
        QByteArray name = entry.split(':').front().trimmed();
        if (name == "xcb") {
            wantsX = true;
            if (IsSet("DISPLAY")) return {};
        } else if (name.startsWith("wayland")) {
            wantsWayland = true;
            if (WaylandDisplayThere()) return {};
        } else if (!name.isEmpty()) {
            return {};
        }
    }
    if (wantsX && wantsWayland) return "DISPLAY is not set and there is no Wayland display";
    if (wantsX) return "DISPLAY is not set";
    if (wantsWayland) return "there is no Wayland display";
    return {};
}

}  // namespace

QtApplication::QtApplication(int& argc, char** argv) {
    if (QCoreApplication::instance()) return;
    std::string missing = MissingDisplay();
    if (!missing.empty()) throw Exception("no display: " + missing);
    owned_ = std::make_unique<QApplication>(argc, argv);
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
