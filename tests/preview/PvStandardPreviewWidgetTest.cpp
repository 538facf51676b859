#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/QtWinControl.h"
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

// Replaces the print driver with the scripted one and gives it a single printer whose device mode
// has orientation, paper size and copies set. The returned reference lets tests change that
// printer's papers or read the jobs it received.
ScriptedPrintDriver& InstallA4Printer() {
    ScriptedPrintDriver& driver = InstallScriptedPrintDriver();
    driver.Add("Office").DeviceMode = MakeDeviceMode(DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES);
    return driver;
}

// What a status panel shows on screen.
std::string PanelText(TPvStandardPreview& window, int panel) {
    auto* label = WidgetOf(*window.StatusBar)->findChild<QLabel*>(QStringLiteral("panel%1").arg(panel));
    // A missing label yields a text no expectation uses, so the comparison fails readably instead
    // of dereferencing null.
    return label ? label->text().toStdString() : "<no panel>";
}

// The cast is unchecked, so pass a control whose widget really is a QToolButton.
QToolButton* ButtonOf(TWinControl& button) { return static_cast<QToolButton*>(WidgetOf(button)); }

// The widget the page image paints on: the one child of the preview's
// scrolled content.
QWidget* PageImageWidget(TPvPreview& preview) {
    preview.Handle();
    auto* content = static_cast<QtControlWindow*>(preview.Window())->ClientWidget();
    auto children = content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // With no child, or with several, the answer is null rather than a guess at the right one;
    // callers must check it.
    return children.size() == 1 ? children.front() : nullptr;
}

// The report component as far as the window meets it: it receives the
// printer's closing message and releases the printer there.
class ReportStandIn : public MessageRecorder {
public:
    std::unique_ptr<TPvPrinter> Printer = std::make_unique<TPvPrinter>();
    // Starts true so that a test expecting false also proves that the closing message arrived.
    bool ActiveWhenClosed = true;
    TWinControl* NotifyWhenClosed = nullptr;

    ReportStandIn() {
        Printer->ReportWindow = this;
        OnMessage = [this](TMessage& message) {
            if (message.Msg != PreviewClosedMessage) return;
            // Both values are copied out before the reset, because the printer that holds them is
            // destroyed two lines further on, while the message is still being handled.
            ActiveWhenClosed = Printer->PreviewActive;
            NotifyWhenClosed = Printer->NotifyWindow;
            Printer.reset();
        };
    }
};

class PvStandardPreviewWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The module is started while ExportFilters is still unset, so later tests in the same
        // process skip it.
        if (!ExportFilters) StartPvPrntrModule(&CreatePreviewInterface<TPvStandardPreviewInterface>);
        // Handles whatever an earlier test left in the queue, so that it cannot reach this test's
        // window.
        Application->ProcessMessages();
    }

    // Pending messages run first, so a window that was closed is released by its own message. A
    // window still among the application's components is then deleted here, while the report and
    // its printer are still alive, because the fixture's members are destroyed after TearDown.
    void TearDown() override {
        Application->ProcessMessages();
        if (window && Owns(window)) delete window;
    }

    // Compares addresses and never looks through the pointer, so it may be asked about a window
    // that has already been freed.
    static bool Owns(TComponent* component) {
        for (int32_t i = 0; i < Application->ComponentCount(); ++i)
            if (Application->Components(i) == component) return true;
        return false;
    }

    // Valid until the window closes; from then on report.Printer is null and this must not be
    // called.
    TPvPrinter& Printer() { return *report.Printer; }

    // Opens the window for the report's printer as the program does: the
    // factory first, then the report's run into the printer.
    void Open(int pages = 0) {
        window = TPvStandardPreview::CreateForPrinter(Application, &Printer());
        window->ShowWithStatus();
        RunPages(Printer(), pages);
        // What the run posted to the window is handled here, so tests start with the buttons and
        // panels up to date.
        Application->ProcessMessages();
    }

    // A report file of that many pages recorded at the given size.
    std::string ReportFile(const std::string& name, int pages, int width = 794, int height = 1123) {
        // The default size is A4 portrait at 96 pixels per inch: 210 mm / 25.4 * 96 = 793.7, taken
        // as 794, and 297 mm gives 1122.5, taken as 1123.
        std::string path = folder.File(name);
        WriteReportFile(path, pages, width, height);
        return path;
    }

    // Sends the key to the window itself, not to the focused control inside it, then lets the
    // resulting messages run before the caller checks anything.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(WidgetOf(*window), static_cast<Qt::Key>(key), modifiers);
        Application->ProcessMessages();
    }

    // Members are built in this order, so the scripted driver and dialogs are installed before the
    // report constructs its printer.
    ScriptedPrintDriver& driver = InstallA4Printer();
    std::shared_ptr<ScriptedDialogs> dialogs = ScriptedDialogs::Install();
    ScratchFolder folder;
    ReportStandIn report;
    // Not an owning pointer: the window belongs to the application, and TearDown deletes it if it
    // has not released itself.
    TPvStandardPreview* window = nullptr;
};

}  // namespace

// Takes the steps of Open one at a time, to check the window after its creation, after it is shown
// and after the run. Both print buttons stay disabled until the run's messages have been handled,
// and the page number stays at 1 although the total is 0.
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
    // Asks the toolkit's button instead of the property, so the test also covers the way from the
    // property to the screen.
    EXPECT_TRUE(ButtonOf(*window->Print)->isEnabled());
    EXPECT_TRUE(ButtonOf(*window->PrintSetup)->isEnabled());
    EXPECT_EQ(window->PvPreview->ZoomMode, FitPageWidth);
    EXPECT_FALSE(window->PvPreview->PageImage->PageLoaded);
    EXPECT_EQ(PanelText(*window, 1), "Page 1 of 0");
}

TEST_F(PvStandardPreviewWidgetTest, FormDataLaysTheWindowOutAsDesigned) {
    auto* form = new TPvStandardPreview(nullptr);
    // Without an owner no component list would free the form, so the test holds it itself and
    // leaves the fixture's window null.
    std::unique_ptr<TPvStandardPreview> owned(form);
    EXPECT_EQ(form->Name, "PvStandardPreview");
    EXPECT_EQ((std::vector<int>{form->Width(), form->Height()}), (std::vector<int>{652, 579}));
    EXPECT_EQ(form->ToolBar1->Height(), 32);
    EXPECT_EQ(form->StatusBar->Height(), 19);
    // The preview begins at 32, directly below the toolbar of that height; toolbar, preview and
    // status bar together take 32 + 506 + 19 = 557.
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

namespace {

// Reads the whole file.
std::vector<unsigned char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_F(PvStandardPreviewWidgetTest, PagingTheEmptyReportRewritesTheStatusAndChangesNothingElse) {
    Open(0);
    for (TToolButton* button : {window->FirstPage, window->PreviousPage, window->ToolButton2, window->LastPage}) {
        // The expected text is the one already shown, so the panel is overwritten first; otherwise
        // a button that did nothing would pass.
        window->StatusBar->Panels(1)->SetText("scribbled");
        QTest::mouseClick(ButtonOf(*button), Qt::LeftButton);
        EXPECT_EQ(PanelText(*window, 1), "Page 1 of 0") << button->Name;
        EXPECT_EQ(window->PvPreview->PageNumber, 1);
        EXPECT_FALSE(window->PvPreview->PageImage->PageLoaded);
    }
}

TEST_F(PvStandardPreviewWidgetTest, KeysPageAsTheirTableSaysAndStillReachTheFocusedControl) {
    Open(5);
    // Enlarges the page so that a key that scrolled the preview would have room to move it; the
    // check that the bar stays at 0 would mean little on a page that fits.
    window->PvPreview->SetZoom(200);
    struct Case {
        int32_t from;
        int key;
        Qt::KeyboardModifiers modifiers;
        int32_t to;
    };
    // Control alone jumps to the end of the report, but Control with another modifier moves a
    // single page: from page 1 of 5, Control and Page Down gives 5, while adding Shift gives 2.
    // End and Home jump whatever modifiers these cases add. The last four keys must leave page 3
    // in place.
    const std::vector<Case> cases{
        {1, Qt::Key_PageDown, Qt::ControlModifier, 5},
        {1, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier, 2},
        {1, Qt::Key_PageDown, Qt::NoModifier, 2},
        {3, Qt::Key_PageUp, Qt::ControlModifier, 1},
        {3, Qt::Key_PageUp, Qt::ControlModifier | Qt::AltModifier, 2},
        {3, Qt::Key_PageUp, Qt::NoModifier, 2},
        {1, Qt::Key_End, Qt::NoModifier, 5},
        {1, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, 5},
        {4, Qt::Key_Home, Qt::NoModifier, 1},
        {4, Qt::Key_Home, Qt::AltModifier, 1},
        // Virtual-key codes 28, 29, 31 and 32.
        {3, Qt::Key_Henkan, Qt::NoModifier, 3},
        {3, Qt::Key_Muhenkan, Qt::NoModifier, 3},
        {3, Qt::Key_Mode_switch, Qt::NoModifier, 3},
        {3, Qt::Key_Space, Qt::NoModifier, 3},
    };
    QWidget* focused = WidgetOf(*window->PvPreview);
    int reached = 0;
    struct Counter : QObject {
        int& count;
        explicit Counter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            // Counts presses but not releases, and returns false so that the preview still handles
            // the event itself.
            if (event->type() == QEvent::KeyPress) ++count;
            return false;
        }
    } counting(reached);
    focused->installEventFilter(&counting);
    for (const Case& c : cases) {
        // The page is set directly and the panel refreshed by hand, so that a key that must not
        // page is checked against "Page 3 of 5" and not against text left by the preceding case.
        window->PvPreview->SetPageNumber(c.from);
        window->UpdatePageStatus();
        int before = reached;
        // With its text given, so that keys without a letter go as well.
        QTest::sendKeyEvent(QTest::Click, focused, static_cast<Qt::Key>(c.key), QString(), c.modifiers);
        EXPECT_EQ(window->PvPreview->PageNumber, c.to) << c.key << " " << c.modifiers;
        // The preview receives the key but scrolls by its bars only.
        EXPECT_EQ(window->PvPreview->VertScrollBar.Position(), 0) << c.key;
        EXPECT_EQ(PanelText(*window, 1), "Page " + std::to_string(c.to) + " of 5") << c.key;
        EXPECT_GT(reached, before) << "the focused control missed key " << c.key;
    }
}

TEST_F(PvStandardPreviewWidgetTest, EscClosesWhateverModifierIsHeld) {
    for (Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)}) {
        // Closing uses up the printer, so every round brings its own report and leaves the
        // fixture's untouched.
        ReportStandIn other;
        auto* opened = TPvStandardPreview::CreateForPrinter(Application, other.Printer.get());
        opened->ShowWithStatus();
        // The key goes to the preview inside the window, where the focus would be, and must still
        // close the window around it.
        QTest::keyClick(WidgetOf(*opened->PvPreview), Qt::Key_Escape, modifiers);
        // The printer is gone as soon as the key returns, while the window can still be read; its
        // release waits for the messages processed below.
        EXPECT_EQ(other.Printer, nullptr) << modifiers;
        EXPECT_EQ(opened->ReportPrinter, nullptr);
        EXPECT_FALSE(WidgetOf(*opened)->isVisible());
        Application->ProcessMessages();
        EXPECT_FALSE(Owns(opened)) << "the released window is still there";
    }
}

TEST_F(PvStandardPreviewWidgetTest, ClosingDetachesBeforeTellingTheReportAndLeavesNoPrinter) {
    Open(2);
    QTest::mouseClick(ButtonOf(*window->ExitButton), Qt::LeftButton);
    // An ASSERT, because the lines below read the window's fields and must not run on a freed one.
    ASSERT_TRUE(Owns(window)) << "released before its message was handled";
    // These two were recorded inside the closing message, so they show that the window had let go
    // of the printer before the report heard of it.
    EXPECT_FALSE(report.ActiveWhenClosed);
    EXPECT_EQ(report.NotifyWhenClosed, nullptr);
    EXPECT_EQ(report.Printer, nullptr);
    EXPECT_EQ(window->ReportPrinter, nullptr);
    EXPECT_EQ(window->PvPreview->ReportPrinter, nullptr);
    // Without a printer the handlers do nothing; a second close only frees.
    window->StatusBar->Panels(1)->SetText("closed");
    TPvStandardPreview& closed = *window;
    // The handlers are called directly, since what matters is that they tolerate a null printer.
    // The "closed" text and the empty request list reveal a handler that went on to update the
    // status or open a file dialog.
    closed.FirstPageClick(&closed);
    closed.NextPageClick(&closed);
    closed.LastPageClick(&closed);
    closed.PrintClick(&closed);
    closed.PrintSetupClick(&closed);
    closed.LoadClick(&closed);
    closed.SaveClick(&closed);
    window->PvPreviewPageAvailable(window->PvPreview, 1);
    EXPECT_EQ(PanelText(*window, 1), "closed");
    EXPECT_TRUE(dialogs->Requests.empty());
    // Starts from a different action, so caFree can only come from FormClose.
    TCloseAction action = caHide;
    window->FormClose(window, action);
    EXPECT_EQ(action, caFree);
}

TEST_F(PvStandardPreviewWidgetTest, CloseBoxClosesTheSameWay) {
    Open(1);
    // Sends the toolkit's close event, as the window frame's close box does, without going through
    // the Close button.
    WidgetOf(*window)->close();
    EXPECT_FALSE(report.ActiveWhenClosed);
    EXPECT_EQ(report.Printer, nullptr);
    EXPECT_EQ(window->ReportPrinter, nullptr);
}

TEST_F(PvStandardPreviewWidgetTest, ZoomCommandWhoseMessagesCloseTheWindowEndsWithoutThePrinter) {
    Open(2);
    // The window manager's close request waits in the queue.
    QCoreApplication::postEvent(WidgetOf(*window), new QCloseEvent);
    QTest::mouseClick(ButtonOf(*window->ZoomFit), Qt::LeftButton);
    EXPECT_EQ(report.Printer, nullptr);
    EXPECT_EQ(window->PvPreview->ReportPrinter, nullptr);
    // The command must still finish its own work, the mode and the button state, after the printer
    // has gone from under it.
    EXPECT_EQ(window->PvPreview->ZoomMode, FitWholePage);
    EXPECT_TRUE(window->ZoomFit->Down());
}

TEST_F(PvStandardPreviewWidgetTest, ZoomButtonsFormOneGroupAndPressingTheDownOneKeepsItDown) {
    Open(1);
    QTest::mouseClick(ButtonOf(*window->ZoomFit), Qt::LeftButton);
    EXPECT_EQ(window->PvPreview->ZoomMode, FitWholePage);
    // Comparing all three at once shows the whole group in a failure, not just the button that
    // differs.
    EXPECT_EQ((std::vector<bool>{window->ZoomFit->Down(), window->Zoom100->Down(), window->ZoomToWidth->Down()}),
              (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(ButtonOf(*window->ZoomToWidth)->isChecked());
    // A second press on the button that is already down must not release it, which would leave the
    // group with no zoom chosen.
    QTest::mouseClick(ButtonOf(*window->ZoomFit), Qt::LeftButton);
    EXPECT_TRUE(window->ZoomFit->Down());
    EXPECT_TRUE(ButtonOf(*window->ZoomFit)->isChecked());
    QTest::mouseClick(ButtonOf(*window->Zoom100), Qt::LeftButton);
    EXPECT_EQ(window->PvPreview->Zoom, 100);
    EXPECT_EQ(window->PvPreview->ZoomMode, FixedZoom);
    EXPECT_EQ((std::vector<bool>{window->ZoomFit->Down(), window->Zoom100->Down(), window->ZoomToWidth->Down()}),
              (std::vector<bool>{false, true, false}));
}

TEST_F(PvStandardPreviewWidgetTest, LoadAsksForAReportFileAndShowsItsFirstPage) {
    Open(0);
    // The answer has to be queued before the click, because the scripted dialog replies during it.
    dialogs->Answer(ReportFile("five.pvx", 5));
    QTest::mouseClick(ButtonOf(*window->LoadReport), Qt::LeftButton);
    ASSERT_EQ(dialogs->Requests.size(), 1u);
    const FileDialogRequest& asked = dialogs->Requests[0];
    EXPECT_EQ(asked.Kind, FileDialogKind::Open);
    EXPECT_EQ(asked.Title, "Load report");
    ASSERT_EQ(asked.Filters.size(), 1u);
    EXPECT_EQ(asked.Filters[0].Description, "Pagivex file (*.PVX)");
    EXPECT_EQ(asked.Filters[0].Patterns, "*.PVX");
    EXPECT_EQ(asked.FilterIndex, 1);
    // The dialog is not asked to insist on an existing file, so the window must deal with a
    // missing name itself, as the next test checks.
    EXPECT_FALSE(asked.FileMustExist);
    EXPECT_EQ(PanelText(*window, 1), "Page 1 of 5");
    EXPECT_TRUE(window->PvPreview->PageImage->PageLoaded);
    // The empty run had left both buttons enabled; loading a file turns off the printer setup and
    // keeps printing available.
    EXPECT_FALSE(ButtonOf(*window->PrintSetup)->isEnabled());
    EXPECT_TRUE(ButtonOf(*window->Print)->isEnabled());
}

TEST_F(PvStandardPreviewWidgetTest, LoadOfAMissingFileSaysSoAndChangesNothing) {
    Open(0);
    dialogs->Answer(ReportFile("two.pvx", 2));
    window->LoadClick(window->LoadReport);
    // Moves to page 2, so that a failed load that fell back to the first page would be noticed.
    window->NextPageClick(window);
    dialogs->Answer(folder.File("missing.pvx"));
    window->LoadClick(window->LoadReport);
    EXPECT_EQ(dialogs->Messages, std::vector<std::string>{"File does not exist"});
    EXPECT_EQ(PanelText(*window, 1), "Page 2 of 2");
    EXPECT_EQ(Printer().PageTotal, 2);
    EXPECT_TRUE(window->PvPreview->PageImage->PageLoaded);
    EXPECT_FALSE(window->PrintSetup->Enabled());
}

TEST_F(PvStandardPreviewWidgetTest, CancelledLoadDoesNothing) {
    Open(0);
    dialogs->Cancel();
    window->LoadClick(window->LoadReport);
    EXPECT_EQ(dialogs->Requests.size(), 1u);
    EXPECT_TRUE(dialogs->Messages.empty());
    // A load that went ahead would have disabled this button, so its state shows that nothing was
    // loaded.
    EXPECT_TRUE(window->PrintSetup->Enabled());
    EXPECT_EQ(PanelText(*window, 1), "Page 1 of 0");
}

TEST_F(PvStandardPreviewWidgetTest, ALoadedReportIsLaidOutOnItsOwnPaperInTheZoomModeInForce) {
    Open(0);
    struct Case {
        const char* what;
        int fromWidth, fromHeight;
        int toWidth, toHeight;
        TToolButton* zoom;
    };
    // A4 portrait, A4 landscape and Letter at 96 pixels per inch.
    const std::vector<Case> cases = {
        {"portrait, then landscape, zoom to fit", 794, 1123, 1123, 794, window->ZoomFit},
        {"portrait, then landscape, zoom to width", 794, 1123, 1123, 794, window->ZoomToWidth},
        {"portrait, then landscape, 100%", 794, 1123, 1123, 794, window->Zoom100},
        {"A4, then Letter, zoom to fit", 794, 1123, 816, 1056, window->ZoomFit},
        {"A4, then Letter, zoom to width", 794, 1123, 816, 1056, window->ZoomToWidth},
    };
    driver.Printers[0].Papers = std::vector<WORD>{1, 9};
    for (const Case& c : cases) {
        dialogs->Answer(ReportFile("from.pvx", 2, c.fromWidth, c.fromHeight));
        window->LoadClick(window->LoadReport);
        QTest::mouseClick(ButtonOf(*c.zoom), Qt::LeftButton);
        dialogs->Answer(ReportFile("to.pvx", 2, c.toWidth, c.toHeight));
        // Starts again at zero for each case. The filter goes in after the first file is on screen
        // and comes out before the zoom click, so the count covers the second load alone.
        int paints = 0;
        struct PaintCounter : QObject {
            int& count;
            explicit PaintCounter(int& c) : count(c) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) ++count;
                return false;
            }
        } counter(paints);
        QWidget* image = PageImageWidget(*window->PvPreview);
        // Without a single image widget there would be nothing to install the filter on.
        ASSERT_NE(image, nullptr);
        image->installEventFilter(&counter);
        window->LoadClick(window->LoadReport);
        Application->ProcessMessages();
        image->removeEventFilter(&counter);
        // Both sizes are copied now, because the zoom click below lays the page out again.
        const int32_t loadedWidth = window->PvPreview->PageImage->Width();
        const int32_t loadedHeight = window->PvPreview->PageImage->Height();
        EXPECT_TRUE(window->PvPreview->PageImage->PageLoaded) << c.what;
        // A single paint means the new page did not first appear in the old page's layout.
        EXPECT_EQ(paints, 1) << c.what;
        // What the zoom command gives for the new paper.
        QTest::mouseClick(ButtonOf(*c.zoom), Qt::LeftButton);
        // The expected size depends on the view, so it comes from pressing the same zoom button
        // again instead of from a fixed number.
        EXPECT_EQ(loadedWidth, window->PvPreview->PageImage->Width()) << c.what;
        EXPECT_EQ(loadedHeight, window->PvPreview->PageImage->Height()) << c.what;
        // Orientation must follow the new file: 1123 by 794 has to come out wide, Letter's 816 by
        // 1056 tall.
        EXPECT_EQ(loadedWidth > loadedHeight, c.toWidth > c.toHeight) << c.what;
    }
}

TEST_F(PvStandardPreviewWidgetTest, LoadOfAFileWithoutPagesShowsPageOneOfNone) {
    Open(0);
    dialogs->Answer(ReportFile("five.pvx", 5));
    window->LoadClick(window->LoadReport);
    // Leaves the first file on page 2, so the page number has to be reset by the empty file and
    // cannot be 1 by luck.
    window->NextPageClick(window);
    dialogs->Answer(ReportFile("none.pvx", 0));
    window->LoadClick(window->LoadReport);
    EXPECT_EQ(window->PvPreview->PageNumber, 1);
    EXPECT_FALSE(window->PvPreview->PageImage->PageLoaded);
    EXPECT_EQ(PanelText(*window, 1), "Page 1 of 0");
    EXPECT_FALSE(window->PrintSetup->Enabled());
    EXPECT_TRUE(window->Print->Enabled());
    // The next file starts at its page 1 again.
    dialogs->Answer(ReportFile("two.pvx", 2));
    window->LoadClick(window->LoadReport);
    EXPECT_EQ(PanelText(*window, 1), "Page 1 of 2");
    EXPECT_TRUE(window->PvPreview->PageImage->PageLoaded);
}

namespace {

// Overwrites four bytes of a file.
void PutI32(const std::string& file, std::streamoff at, int32_t value) {
    // Opened for reading as well as writing, because writing alone would empty the file first.
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(at);
    bytes.write(reinterpret_cast<const char*>(&value), sizeof value);
}

// Where record n (from 1) of a report file starts, along its chain.
std::streamoff RecordStart(const std::string& file, int n) {
    std::ifstream bytes(file, std::ios::binary);
    // The first record follows the 128 bytes at the front of the file, which are all that a report
    // without pages contains.
    int32_t at = 128;
    // The four bytes at offset 4 of a record hold the start of the next one. Record 1 needs no
    // step and gives 128; record 3 follows two links. The file must have at least n records.
    for (int record = 1; record < n; ++record) {
        bytes.seekg(at + 4);
        bytes.read(reinterpret_cast<char*>(&at), sizeof at);
    }
    return at;
}

// Page n's image loses its header record type: "Metafile is not valid".
void DamagePage(const std::string& file, int n) { PutI32(file, RecordStart(file, n) + 8, 0x7f7f7f7f); }

}  // namespace

TEST_F(PvStandardPreviewWidgetTest, AFailedLoadLeavesTheReportShownPagedPrintedAndSavedAsItWas) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
    };
    // The first case overwrites bytes 136 to 139, inside the record at 128. The second keeps 150
    // bytes, so the file ends 22 bytes into that record. The third clears the four bytes at 24 in
    // a file whose pages were written coded.
    const std::vector<Case> cases = {
        {"page 1's image", [](const std::string& file) { DamagePage(file, 1); }},
        {"cut inside page 1", [](const std::string& file) { std::filesystem::resize_file(file, 150); }},
        {"coded pages read as plain", [](const std::string& file) { PutI32(file, 24, 0); }},
    };
    Open(0);
    const std::string sound = ReportFile("two.pvx", 2);
    for (const Case& c : cases) {
        dialogs->Answer(sound);
        // Every case starts from page 2 of the sound report, so that the page number as well as
        // the report can be seen to survive.
        window->LoadClick(window->LoadReport);
        window->NextPageClick(window);
        std::string damaged = folder.File("damaged.pvx");
        // The damaged file has three landscape pages against the sound file's two portrait ones,
        // so a total or a layout taken over from it would show. Whether it is coded depends on the
        // word "coded" in the case's label, so rewording a label can change what is tested.
        WriteReportFile(damaged, 3, 1123, 794, /*coded=*/std::string(c.what).find("coded") != std::string::npos);
        c.damage(damaged);
        dialogs->Answer(damaged);
        // Collecting starts after the sound load, so the single message expected belongs to the
        // damaged file.
        CaughtExceptions caught;
        QTest::mouseClick(ButtonOf(*window->LoadReport), Qt::LeftButton);
        EXPECT_EQ(caught.Messages.size(), 1u) << c.what;
        EXPECT_EQ(PanelText(*window, 1), "Page 2 of 2") << c.what;
        EXPECT_TRUE(window->PvPreview->PageImage->PageLoaded) << c.what;
        EXPECT_LT(window->PvPreview->PageImage->Width(), window->PvPreview->PageImage->Height()) << c.what;
        // Page 2 is the last page, so Page Down must stay there; a total of 3 taken from the
        // damaged file would let it move on.
        Key(Qt::Key_PageDown);
        EXPECT_EQ(PanelText(*window, 1), "Page 2 of 2") << c.what;
        Key(Qt::Key_PageUp);
        EXPECT_EQ(PanelText(*window, 1), "Page 1 of 2") << c.what;
        EXPECT_TRUE(window->PvPreview->PageImage->PageLoaded) << c.what;
        // Drops the job of the preceding case, so that exactly one is expected below.
        driver.Jobs.clear();
        QTest::mouseClick(ButtonOf(*window->Print), Qt::LeftButton);
        ASSERT_EQ(driver.Jobs.size(), 1u) << c.what;
        EXPECT_EQ(driver.Jobs[0].Sheets.size(), 2u) << c.what;
        dialogs->Answer(folder.File("saved.pvx"));
        QTest::mouseClick(ButtonOf(*window->SaveReport), Qt::LeftButton);
        // Saving must give back the sound file byte for byte, which shows that the failed load
        // left nothing in the stored pages.
        EXPECT_EQ(FileBytes(folder.File("saved.pvx")), FileBytes(sound)) << c.what;
        // Still one message: paging, printing and saving after the failure raised nothing more.
        EXPECT_EQ(caught.Messages.size(), 1u) << c.what;
    }
}

TEST_F(PvStandardPreviewWidgetTest, ANameThatIsNoReportFileIsRefusedAtOnceAndTheReportShownStays) {
    Open(0);
    dialogs->Answer(ReportFile("two.pvx", 2));
    window->LoadClick(window->LoadReport);
    window->NextPageClick(window);
    const std::string text = folder.File("text.pvx");
    // Longer than the 128 bytes at the front of a report, so the file is refused for its content
    // and not for being too short. The unnamed stream closes at the end of the statement, which
    // puts the text on disk before the load.
    std::ofstream(text) << std::string(300, 'x');
    const std::string pipe = folder.File("pipe.pvx");
    // Opening a pipe that has no writer normally blocks the reader, so a load that simply opened
    // it would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folderName = folder.File("folder.pvx");
    std::filesystem::create_directory(folderName);
    struct Case {
        std::string name;
        std::string message;
    };
    // The first three are refused because they are not regular files; /dev/zero would otherwise
    // supply bytes without end. The text file can be opened and fails on its content.
    const Case cases[] = {
        {pipe, "Cannot open file " + pipe},
        {folderName, "Cannot open file " + folderName},
        {"/dev/zero", "Cannot open file /dev/zero"},
        {text, "Metafile is not valid"},
    };
    for (const Case& c : cases) {
        dialogs->Answer(c.name);
        CaughtExceptions caught;
        QTest::mouseClick(ButtonOf(*window->LoadReport), Qt::LeftButton);
        EXPECT_EQ(caught.Messages, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(PanelText(*window, 1), "Page 2 of 2") << c.name;
        EXPECT_TRUE(window->PvPreview->PageImage->PageLoaded) << c.name;
    }
    EXPECT_TRUE(dialogs->Messages.empty()) << "no name was taken for a missing file";
}

TEST_F(PvStandardPreviewWidgetTest, PagingPastADamagedPageShowsItBlankWithOneErrorAndReachesEverySoundPage) {
    Open(0);
    std::string file = ReportFile("seven.pvx", 7);
    DamagePage(file, 4);
    dialogs->Answer(file);
    window->LoadClick(window->LoadReport);
    // Created after the load, which shows page 1 without touching the damaged page 4.
    CaughtExceptions caught;
    // Presses a key and checks the page reached. Page 4 must be blank and add one message; the
    // other pages must load and add none.
    auto page = [&](int key, int expected) {
        size_t before = caught.Messages.size();
        Key(key);
        EXPECT_EQ(PanelText(*window, 1), "Page " + std::to_string(expected) + " of 7");
        EXPECT_EQ(window->PvPreview->PageNumber, expected);
        EXPECT_EQ(window->PvPreview->PageImage->PageLoaded, expected != 4) << expected;
        EXPECT_EQ(caught.Messages.size() - before, expected == 4 ? 1u : 0u) << "boxes on the way to " << expected;
    };
    // Going down passes page 4 once and coming back up passes it again, which makes the two
    // messages expected at the end. The jump from page 1 to page 7 adds none.
    for (int n = 2; n <= 7; ++n) page(Qt::Key_PageDown, n);
    for (int n = 6; n >= 1; --n) page(Qt::Key_PageUp, n);
    // The paging buttons do the same.
    QTest::mouseClick(ButtonOf(*window->LastPage), Qt::LeftButton);
    EXPECT_EQ(PanelText(*window, 1), "Page 7 of 7");
    EXPECT_EQ(caught.Messages, std::vector<std::string>(2, "Metafile is not valid"));
}

TEST_F(PvStandardPreviewWidgetTest, EndThenPageUpOnAFileCutInsideItsLastRecordShowsTheSoundPages) {
    Open(0);
    std::string file = ReportFile("cut.pvx", 4);
    // Keeps 40 bytes of the fourth record, so the first three pages are whole and the total still
    // reads 4.
    std::filesystem::resize_file(file, RecordStart(file, 4) + 40);
    dialogs->Answer(file);
    window->LoadClick(window->LoadReport);
    CaughtExceptions caught;
    Key(Qt::Key_End);
    EXPECT_EQ(PanelText(*window, 1), "Page 4 of 4");
    EXPECT_FALSE(window->PvPreview->PageImage->PageLoaded);
    // The page is marked unreadable as well as not loaded, and unlike a damaged image it raises no
    // message, as the last line of this test checks.
    EXPECT_TRUE(window->PvPreview->PageImage->PageUnreadable) << "no blank paper for the cut page";
    for (int n = 3; n >= 1; --n) {
        Key(Qt::Key_PageUp);
        EXPECT_EQ(PanelText(*window, 1), "Page " + std::to_string(n) + " of 4");
        EXPECT_TRUE(window->PvPreview->PageImage->PageLoaded) << "page " << n;
    }
    EXPECT_TRUE(caught.Messages.empty());
}

TEST_F(PvStandardPreviewWidgetTest, SaveBeforeAnyLoadWritesTheEmptyRunAndAddsTheExtension) {
    Open(0);
    dialogs->Answer(folder.File("saved"));
    QTest::mouseClick(ButtonOf(*window->SaveReport), Qt::LeftButton);
    ASSERT_EQ(dialogs->Requests.size(), 1u);
    const FileDialogRequest& asked = dialogs->Requests[0];
    EXPECT_EQ(asked.Kind, FileDialogKind::Save);
    EXPECT_EQ(asked.Title, "Save report");
    ASSERT_EQ(asked.Filters.size(), 1u);
    EXPECT_EQ(asked.Filters[0].Description, "Pagivex file(*.PVX)");
    EXPECT_FALSE(asked.ConfirmReplace);
    // The name was given without an extension; the upper-case one is added, which matters where
    // file names are case-sensitive.
    std::vector<unsigned char> bytes = FileBytes(folder.File("saved.PVX"));
    ASSERT_EQ(bytes.size(), 128u);
    // Joins four bytes, lowest first, into one number; it is zero only if all four are.
    EXPECT_EQ(bytes[8] | bytes[9] << 8 | bytes[10] << 16 | bytes[11] << 24, 0);
    EXPECT_EQ(bytes[25], 0);
}

TEST_F(PvStandardPreviewWidgetTest, ProgressShowsInStepsOfFiveAndEmptiesAtTheEnd) {
    Open(0);
    std::vector<std::string> shown;
    // The text changes once progress is at least 5 beyond the value last shown: 3 leaves "0%", 7
    // is shown, 9 is just 2 further, 12 is exactly 5 further, and 100 empties the panel.
    for (int progress : {3, 7, 9, 12, 100}) {
        PostMessageA(window->PvPreview->Handle(), ProgressUpdateMessage, static_cast<WPARAM>(progress), 0);
        // Handles each message before the next is posted, so every step's text can be recorded.
        Application->ProcessMessages();
        shown.push_back(PanelText(*window, 0));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"0%", "7%", "7%", "12%", ""}));
    EXPECT_EQ(window->ProgressShown, 100);
}

TEST_F(PvStandardPreviewWidgetTest, DocumentTitleBecomesTheCaptionAndAFinishedPrinterEnablesPrint) {
    // The run is over before the window exists, so Print has to be enabled from the printer's
    // state at creation and not by a message from the run.
    RunPages(Printer(), 1);
    Application->ProcessMessages();
    Printer().DocumentTitle = "Quarterly sales";
    window = TPvStandardPreview::CreateForPrinter(Application, &Printer());
    EXPECT_EQ(window->Caption(), "Quarterly sales");
    EXPECT_TRUE(window->Print->Enabled());
    EXPECT_FALSE(window->PrintSetup->Enabled());
}

TEST_F(PvStandardPreviewWidgetTest, AltAndTheUnderlinedLetterPressTheCloseButton) {
    Open(1);
    // The letter comes from the button's "&Close" text, and the key is sent to the preview to show
    // that the shortcut works from there.
    QTest::keyClick(WidgetOf(*window->PvPreview), Qt::Key_C, Qt::AltModifier);
    // The toolkit shows the button pressed for a moment before it clicks.
    QTest::qWait(300);
    Application->ProcessMessages();
    EXPECT_EQ(report.Printer, nullptr);
    // The window may be freed by now, so its address is looked up and nothing is read through it.
    EXPECT_FALSE(Owns(window)) << "the closed window was not released";
}
