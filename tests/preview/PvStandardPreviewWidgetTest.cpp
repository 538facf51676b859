#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/classlib/Application.h"
#include "platform/classlib/Canvas.h"
#include "preview/PvPrev.h"
#include "printing/PvMessages.h"
#include "printing/PvPrntr.h"
#include "tests/support/CaughtExceptions.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/ReportRun.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedPrintDriver.h"
#include "tests/support/ToolkitWidgets.h"

namespace {

ScriptedPrintDriver& InstallA4Printer() {
    ScriptedPrintDriver& driver = InstallScriptedPrintDriver();
    driver.Add("Office").DeviceMode = MakeDeviceMode(DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES);
    return driver;
}

// What a status panel shows on screen.
std::string PanelText(TPvStandardPreview& window, int panel) {
    auto* label = WidgetOf(*window.StatusBar)->findChild<QLabel*>(QStringLiteral("panel%1").arg(panel));
    return label ? label->text().toStdString() : "<no panel>";
}

QToolButton* ButtonOf(TWinControl& button) { return static_cast<QToolButton*>(WidgetOf(button)); }

// The report component as far as the window meets it: it receives the
// printer's closing message and releases the printer there.
class ReportStandIn : public MessageRecorder {
public:
    std::unique_ptr<TPvPrinter> Printer = std::make_unique<TPvPrinter>();
    bool ActiveWhenClosed = true;
    TWinControl* NotifyWhenClosed = nullptr;

    ReportStandIn() {
        Printer->ReportWindow = this;
        OnMessage = [this](TMessage& message) {
            if (message.Msg != PreviewClosedMessage) return;
            ActiveWhenClosed = Printer->PreviewActive;
            NotifyWhenClosed = Printer->NotifyWindow;
            Printer.reset();
        };
    }
};

class PvStandardPreviewWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ExportFilters) StartPvPrntrModule(&CreatePreviewInterface<TPvStandardPreviewInterface>);
        Application->ProcessMessages();
    }

    void TearDown() override {
        Application->ProcessMessages();
        if (window && Owns(window)) delete window;
    }

    static bool Owns(TComponent* component) {
        for (int32_t i = 0; i < Application->ComponentCount(); ++i)
            if (Application->Components(i) == component) return true;
        return false;
    }

    TPvPrinter& Printer() { return *report.Printer; }

    // Opens the window for the report's printer as the program does: the
    // factory first, then the report's run into the printer.
    void Open(int pages = 0) {
        window = TPvStandardPreview::CreateForPrinter(Application, &Printer());
        window->ShowWithStatus();
        RunPages(Printer(), pages);
        Application->ProcessMessages();
    }

    // A report file of that many pages recorded at the given size.
    std::string ReportFile(const std::string& name, int pages, int width = 794, int height = 1123) {
        std::string path = folder.File(name);
        WriteReportFile(path, pages, width, height);
        return path;
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(WidgetOf(*window), static_cast<Qt::Key>(key), modifiers);
        Application->ProcessMessages();
    }

    ScriptedPrintDriver& driver = InstallA4Printer();
    std::shared_ptr<ScriptedDialogs> dialogs = ScriptedDialogs::Install();
    ScratchFolder folder;
    ReportStandIn report;
    TPvStandardPreview* window = nullptr;
};

}  // namespace

TEST_F(PvStandardPreviewWidgetTest, EmptyReportStartsAtPageOneOfNoneWithPrintingEnabledByItsRun) {
    window = TPvStandardPreview::CreateForPrinter(Application, &Printer());
    EXPECT_EQ(window->Owner(), Application);
    EXPECT_FALSE(WidgetOf(*window)->isVisible());
    EXPECT_EQ(window->ReportPrinter, &Printer());
    EXPECT_EQ(Printer().NotifyWindow, window->PvPreview);
    EXPECT_TRUE(Printer().PreviewActive);
    EXPECT_TRUE(window->ZoomToWidth->Down());
    EXPECT_FALSE(window->ZoomFit->Down());
    EXPECT_FALSE(window->Print->Enabled());
    EXPECT_FALSE(window->PrintSetup->Enabled());
    EXPECT_EQ(window->Caption(), "Print Preview");

    window->ShowWithStatus();
    Application->ProcessMessages();
    EXPECT_TRUE(WidgetOf(*window)->isMaximized());
    EXPECT_EQ(PanelText(*window, 0), "0%");
    EXPECT_EQ(PanelText(*window, 1), "Page 1 of 0");

    RunPages(Printer(), 0);
    Application->ProcessMessages();
    EXPECT_TRUE(ButtonOf(*window->Print)->isEnabled());
    EXPECT_TRUE(ButtonOf(*window->PrintSetup)->isEnabled());
    EXPECT_EQ(window->PvPreview->ZoomMode, FitPageWidth);
    EXPECT_FALSE(window->PvPreview->PageImage->PageLoaded);
    EXPECT_EQ(PanelText(*window, 1), "Page 1 of 0");
}

TEST_F(PvStandardPreviewWidgetTest, FormDataLaysTheWindowOutAsDesigned) {
    auto* form = new TPvStandardPreview(nullptr);
    std::unique_ptr<TPvStandardPreview> owned(form);
    EXPECT_EQ(form->Name, "PvStandardPreview");
    EXPECT_EQ((std::vector<int>{form->Width(), form->Height()}), (std::vector<int>{652, 579}));
    EXPECT_EQ(form->ToolBar1->Height(), 32);
    EXPECT_EQ(form->StatusBar->Height(), 19);
    EXPECT_EQ((std::vector<int>{form->PvPreview->Top(), form->PvPreview->Width(), form->PvPreview->Height()}),
              (std::vector<int>{32, 644, 506}));
    EXPECT_EQ(form->ExitButton->Left(), 293);
    EXPECT_EQ((std::vector<int>{form->ExitButton->Width(), form->ExitButton->Height()}), (std::vector<int>{40, 22}));
    EXPECT_EQ(form->ToolButton2->Left() - form->PreviousPage->Left(), 23);
    EXPECT_EQ(form->Images->Count(), 11);
    EXPECT_TRUE(form->HorzScrollBar.Tracking);
    EXPECT_TRUE(form->KeyPreview);
    EXPECT_TRUE(form->ShowHint());
    // Components in the form data's order.
    std::vector<std::string> names;
    for (int32_t i = 0; i < form->ComponentCount(); ++i) names.push_back(form->Components(i)->Name);
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "StatusBar",  "ToolBar1",     "ToolButton1", "ZoomFit",    "Zoom100",    "ZoomToWidth", "Separator1",
                  "FirstPage",  "PreviousPage", "ToolButton2", "LastPage",   "Separator2", "PrintSetup",  "Print",
                  "Separator3", "SaveReport",   "LoadReport",  "Separator4", "ExitButton", "PvPreview",   "Images"}));
    EXPECT_EQ(ButtonOf(*form->ZoomFit)->toolTip().toStdString(), "Zoom to fit");
    EXPECT_EQ(ButtonOf(*form->LoadReport)->toolTip().toStdString(), "Load Report");
    EXPECT_EQ(ButtonOf(*form->ExitButton)->text().toStdString(), "&Close");
}
