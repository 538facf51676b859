/*
 * Holds the one dialog driver of the process, creating the toolkit's own on first use when none is
 * installed.
 */
#include "platform/classlib/DialogDriver.h"

namespace {

std::shared_ptr<DialogDriver>& Installed() {
    static std::shared_ptr<DialogDriver> driver;
    return driver;
}

}  // namespace

std::shared_ptr<DialogDriver> SetDialogDriver(std::shared_ptr<DialogDriver> driver) {
    std::shared_ptr<DialogDriver> previous = Installed();
    Installed() = std::move(driver);
    return previous;
}

DialogDriver& InstalledDialogDriver() {
    // Installing null therefore brings the toolkit's driver back at the next call.
    if (!Installed()) Installed() = NewToolkitDialogDriver();
    return *Installed();
}
