/*
 * Opens the standard preview window through the replaceable preview interface, once without
 * waiting and once modally. The windows belong to the application, so the tests find them among
 * its components. The interface class is a global setting, which the fixture replaces before each
 * test and puts back afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <memory>
#include <vector>

#include "platform/classlib/Application.h"
#include "preview/PvPrev.h"
#include "printing/PvPrntr.h"
#include "tests/support/ScriptedPrintDriver.h"
#include "tests/support/ToolkitWidgets.h"

namespace {

// Returns a list of its own, so callers can delete the windows while walking through it.
std::vector<TPvStandardPreview*> StandardWindows() {
    std::vector<TPvStandardPreview*> windows;
    for (int32_t i = 0; i < Application->ComponentCount(); ++i)
        if (auto* window = dynamic_cast<TPvStandardPreview*>(Application->Components(i))) windows.push_back(window);
    return windows;
}

std::string PanelText(TPvStandardPreview& window, int panel) {
    auto* label = WidgetOf(*window.StatusBar)->findChild<QLabel*>(QStringLiteral("panel%1").arg(panel));
    return label ? label->text().toStdString() : "<no panel>";
}

class PvStandardPreviewInterfaceWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallScriptedPrintDriver().Add("Office");
        // Saved before the assertion below can fail, because TearDown runs even then and restores
        // this value.
        saved_ = PreviewInterfaceClass;
        PreviewInterfaceClass = &CreatePreviewInterface<TPvStandardPreviewInterface>;
        Application->ProcessMessages();
        ASSERT_TRUE(StandardWindows().empty());
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so the printer still exists while
        // windows that refer to it are deleted.
        for (TPvStandardPreview* window : StandardWindows()) delete window;
        PreviewInterfaceClass = saved_;
    }

    TPvPrinter printer;

private:
    TPvPreviewInterfaceClass saved_ = nullptr;
};

}  // namespace

TEST_F(PvStandardPreviewInterfaceWidgetTest, ShowPreviewOpensOneStandardWindowOfTheApplicationWithoutWaiting) {
    printer.ShowPreview();
    std::vector<TPvStandardPreview*> windows = StandardWindows();
    ASSERT_EQ(windows.size(), 1u);
    TPvStandardPreview& window = *windows[0];
    EXPECT_EQ(window.ReportPrinter, &printer);
    EXPECT_EQ(printer.NotifyWindow, window.PvPreview);
    EXPECT_TRUE(WidgetOf(window)->isVisible());
    EXPECT_FALSE(WidgetOf(window)->isModal());
    // Nothing has been run yet, so the page count is 0 while the page number already starts at 1.
    EXPECT_EQ(PanelText(window, 1), "Page 1 of 0");
    EXPECT_EQ(printer.RunStatus, StatusIdle);
}

TEST_F(PvStandardPreviewInterfaceWidgetTest, ModalPreviewReturnsOnceItsWindowClosedWithoutAPageStatus) {
    TPvStandardPreviewInterface factory(nullptr);
    bool wasModal = false;
    // The call below blocks until its window is closed, so the timer has to look at the window and
    // close it from inside the modal loop.
    QTimer::singleShot(30, [&] {
        std::vector<TPvStandardPreview*> windows = StandardWindows();
        if (windows.size() != 1) return;
        wasModal = WidgetOf(*windows[0])->isModal();
        WidgetOf(*windows[0])->close();
    });
    // The form returned is closed but still exists. It may be used only until the next messages
    // are processed, which delete it.
    TForm* closed = factory.OpenPreviewModal(&printer);
    auto* window = dynamic_cast<TPvStandardPreview*>(closed);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(WidgetOf(*window)->isVisible());
    EXPECT_EQ(PanelText(*window, 1), "Page");
    EXPECT_EQ(window->ReportPrinter, nullptr);
    EXPECT_FALSE(printer.PreviewActive);
    // The release it asked for is carried out with the next messages.
    Application->ProcessMessages();
    EXPECT_TRUE(StandardWindows().empty());
}
