/*
 * Holds the process's one print dialog driver. An empty slot, at the start or after null was
 * installed, is filled with the toolkit's driver on the next request.
 */
#include "platform/classlib/PrintDialogDriver.h"

#include "platform/backend/QtPrintDialogDriver.h"

namespace {

std::shared_ptr<PrintDialogDriver>& DriverSlot() {
    static std::shared_ptr<PrintDialogDriver> driver;
    return driver;
}

}  // namespace

std::shared_ptr<PrintDialogDriver> SetPrintDialogDriver(std::shared_ptr<PrintDialogDriver> driver) {
    std::shared_ptr<PrintDialogDriver> previous = DriverSlot();
    DriverSlot() = std::move(driver);
    return previous;
}

// The reference is good only while the slot or another owner holds the driver.
PrintDialogDriver& InstalledPrintDialogDriver() {
    std::shared_ptr<PrintDialogDriver>& driver = DriverSlot();
    if (!driver) driver = std::make_shared<QtPrintDialogDriver>();
    return *driver;
}
