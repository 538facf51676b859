#include "platform/classlib/PrintDialogDriver.h"

#include "platform/backend/QtPrintDialogDriver.h"

namespace {

std::unique_ptr<PrintDialogDriver>& DriverSlot() {
    static std::unique_ptr<PrintDialogDriver> driver;
    return driver;
}

}  // namespace

void SetPrintDialogDriver(std::unique_ptr<PrintDialogDriver> driver) { DriverSlot() = std::move(driver); }

PrintDialogDriver& InstalledPrintDialogDriver() {
    std::unique_ptr<PrintDialogDriver>& driver = DriverSlot();
    if (!driver) driver = std::make_unique<QtPrintDialogDriver>();
    return *driver;
}
