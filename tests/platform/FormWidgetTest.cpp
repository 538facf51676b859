/*
 * Tests forms against the real Qt widgets behind them: size and position, child alignment,
 * closing, modal runs, key preview and the time at which OnCreate fires. A test sets up a form,
 * acts on it through its own methods or through the widget from WidgetOf, and compares what both
 * sides report. Changes that arrive as messages need Application->ProcessMessages before they can
 * be checked, and a modal form must have its closing scheduled before ShowModal blocks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/classlib/Application.h"
#include "platform/classlib/Form.h"
#include "platform/classlib/WinControl.h"
#include "tests/support/ToolkitWidgets.h"

namespace {

// A form whose destruction a test can see.
class WatchedForm : public TForm {
public:
    // The flag is held by reference, so it must outlive the form; it is how a test learns of the
    // destruction without touching the deleted object.
    WatchedForm(TComponent* owner, bool& destroyed) : TForm(owner), destroyed_(destroyed) {}
    ~WatchedForm() override { destroyed_ = true; }

private:
    bool& destroyed_;
};

// Counts the key presses that reach a widget.
class KeyCounter : public QObject {
public:
    std::vector<int> Keys;
    // Keys listed here are let through without being recorded.
    std::vector<int> Ignored;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        int key = static_cast<QKeyEvent*>(event)->key();
        if (std::find(Ignored.begin(), Ignored.end(), key) == Ignored.end()) Keys.push_back(key);
        // Returning false passes the event on, so counting does not change what the widget does
        // with the key.
        return false;
    }
};

class FormWidgetTest : public ::testing::Test {
protected:
    // Handling pending messages on both sides of a test keeps posted work, such as a form's
    // release, from running in the middle of the next one.
    void SetUp() override { Application->ProcessMessages(); }
    void TearDown() override { Application->ProcessMessages(); }
};

}  // namespace

TEST_F(FormWidgetTest, ShowsNonModallyCentredWithCaptionAndFrameCountedInItsSize) {
    TForm form(nullptr);
    form.SetCaption("Print Preview");
    // The size includes the frame, 8 wide and 22 high, so 652 by 579 leaves a client area of 644
    // by 557. The left and top given here lose to poScreenCenter once the form shows.
    form.SetBounds(229, 191, 652, 579);
    form.Position = poScreenCenter;
    EXPECT_FALSE(WidgetOf(form)->isVisible());
    form.Show();
    QWidget* widget = WidgetOf(form);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(widget->windowTitle().toStdString(), "Print Preview");
    EXPECT_EQ(widget->size(), QSize(644, 557));
    EXPECT_EQ(form.ClientWidth(), 644);
    EXPECT_EQ(form.ClientHeight(), 557);
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Centring uses the outer size: on an area 1920 wide, Left would be (1920 - 652) / 2 = 634.
    EXPECT_EQ(form.Left(), (area.width() - 652) / 2);
    EXPECT_EQ(form.Top(), (area.height() - 579) / 2);
}

TEST_F(FormWidgetTest, MaximizedStateTakesEffectWhenShown) {
    TForm form(nullptr);
    form.SetWindowState(wsMaximized);
    // The state is remembered, not applied, while the form is hidden.
    EXPECT_FALSE(WidgetOf(form)->isMaximized());
    form.Show();
    Application->ProcessMessages();
    EXPECT_TRUE(WidgetOf(form)->isMaximized());
    QSize screen = WidgetOf(form)->size();
    EXPECT_EQ(form.Width(), screen.width() + TForm::FrameWidth);
    EXPECT_EQ(form.Height(), screen.height() + TForm::FrameHeight);
}

TEST_F(FormWidgetTest, AlignedChildrenShareTheClientAreaBeforeOnResizeRuns) {
    TForm form(nullptr);
    TWinControl bottom(nullptr), top(nullptr), rest(nullptr);
    form.SetBounds(0, 0, 652, 579);
    // The client area is 557 high. The bottom control takes 19 and starts at 538, the top one
    // takes 32, and the last gets the remaining 506, whatever height it was given.
    for (auto [control, align, height] : {std::tuple{&bottom, alBottom, 19}, {&top, alTop, 32}, {&rest, alClient, 5}}) {
        control->SetHeight(height);
        control->SetAlign(align);
        control->SetParent(&form);
    }
    EXPECT_EQ((std::vector<int>{rest.Left(), rest.Top(), rest.Width(), rest.Height()}),
              (std::vector<int>{0, 32, 644, 506}));
    EXPECT_EQ((std::vector<int>{bottom.Top(), bottom.Width()}), (std::vector<int>{538, 644}));
    std::vector<int> seen;
    // Reads the child's size inside the handler, which proves that the children were aligned
    // before it ran: 400 - 32 - 19 = 349.
    form.OnResize = [&](TObject*) { seen = {rest.Width(), rest.Height()}; };
    form.Show();
    WidgetOf(form)->resize(800, 400);
    Application->ProcessMessages();
    EXPECT_EQ(seen, (std::vector<int>{800, 349}));
    // Resizing the widget sets the client size, so the form's width is 800 plus the frame's 8.
    EXPECT_EQ(form.Width(), 808);
}

TEST_F(FormWidgetTest, CloseBoxRunsOnCloseWhoseActionDecides) {
    TForm form(nullptr);
    TCloseAction answer = caNone;
    int closes = 0;
    form.OnClose = [&](TObject* sender, TCloseAction& action) {
        EXPECT_EQ(sender, &form);
        // The handler is given caHide as the default and may overwrite it; the form acts on the
        // value left there.
        EXPECT_EQ(action, caHide);
        action = answer;
        ++closes;
    };
    form.Show();
    WidgetOf(form)->close();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(WidgetOf(form)->isVisible());
    answer = caHide;
    // Unlike QWidget::close, sending the bare event hides nothing by itself, so the form has to
    // carry out caHide on its own.
    QCloseEvent request;  // as a window manager asks
    QApplication::sendEvent(WidgetOf(form), &request);
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(WidgetOf(form)->isVisible());
    EXPECT_FALSE(form.Visible());
}

TEST_F(FormWidgetTest, ReleasedFormGoesOnceItsMessageIsHandled) {
    bool destroyed = false;
    // Allocated with new and never deleted here: caFree makes the form destroy itself.
    auto* form = new WatchedForm(Application, destroyed);
    form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
    form->Show();
    form->Close();
    // Close hides the form at once but leaves the object alive, so code still running in its
    // methods can return. Destruction waits for the next round of messages.
    EXPECT_FALSE(destroyed);
    EXPECT_FALSE(form->Visible());
    Application->ProcessMessages();
    EXPECT_TRUE(destroyed);
}

TEST_F(FormWidgetTest, ApplicationDestroysItsWindowsLastCreatedFirst) {
    TComponent owner(nullptr);
    std::vector<std::string> order;
    struct Named : TForm {
        Named(TComponent* o, std::string n, std::vector<std::string>& log) : TForm(o), name(n), log_(log) {}
        ~Named() override { log_.push_back(name); }
        std::string name;
        std::vector<std::string>& log_;
    };
    new Named(&owner, "first", order);
    new Named(&owner, "second", order);
    // Called explicitly because the log is declared after the owner and so dies before it; forms
    // destroyed by the owner's destructor would write into a dead vector.
    owner.DestroyComponents();
    EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
}

TEST_F(FormWidgetTest, ShowModalReturnsOnceTheFormHasClosed) {
    TForm form(nullptr);
    int closes = 0;
    form.OnClose = [&](TObject*, TCloseAction&) { ++closes; };
    bool visibleWhileModal = false;
    // Armed before ShowModal, whose event loop then runs it. The result stays unset, and closing
    // such a form yields mrCancel.
    QTimer::singleShot(20, [&] {
        visibleWhileModal = WidgetOf(form)->isVisible() && WidgetOf(form)->isModal();
        WidgetOf(form)->close();
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_TRUE(visibleWhileModal);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(WidgetOf(form)->isVisible());
}

TEST_F(FormWidgetTest, ModalFormRefusingTheCloseStaysUntilAResultIsSet) {
    TForm form(nullptr);
    int refusals = 0;
    form.OnClose = [&](TObject*, TCloseAction& action) {
        // The counter rises on every call but only the first one refuses, so despite its name it
        // ends up as the number of OnClose calls.
        if (refusals++ == 0) action = caNone;
    };
    QTimer::singleShot(10, [&] { form.Close(); });
    QTimer::singleShot(40, [&] { form.ModalResult = mrOk; });
    EXPECT_EQ(form.ShowModal(), mrOk);
    // Close at 10 ms is the refused call; setting the result at 40 ms asks OnClose again, and that
    // second call lets the form go.
    EXPECT_EQ(refusals, 2);
}

TEST_F(FormWidgetTest, KeyPreviewSeesEachKeyOnceBeforeTheFocusedWidgetWhichStillGetsIt) {
    TForm form(nullptr);
    form.KeyPreview = true;
    std::vector<std::pair<uint16_t, TShiftState>> seen;
    form.OnKeyDown = [&](TObject* sender, uint16_t& key, TShiftState shift) {
        EXPECT_EQ(sender, &form);
        // The modifiers go down as keys of their own, as on Windows.
        if (key != 16 && key != 17 && key != 18) seen.push_back({key, shift});
    };
    form.Show();
    auto* edit = new QLineEdit(WidgetOf(form));
    KeyCounter counter;
    edit->installEventFilter(&counter);
    counter.Ignored = {Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt};
    edit->show();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_PageDown, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier | Qt::AltModifier);
    // Since the edit passes it on, the form could meet Escape twice, once in the preview and once
    // from its child. The single 27 below rules that out.
    QTest::keyClick(edit, Qt::Key_Escape);  // ignored by the edit, passed to its parents
    QTest::keyClick(edit, Qt::Key_A);
    using Seen = std::vector<std::pair<uint16_t, TShiftState>>;
    // Keys arrive as Windows virtual key codes: 34 for Page Down, 36 for Home, 27 for Escape. A
    // letter has its capital's code even without Shift, hence 'A' here while the edit receives
    // "a".
    EXPECT_EQ(seen, (Seen{{34, ssCtrl}, {36, ssShift | ssAlt}, {27, 0}, {'A', 0}}));
    EXPECT_EQ(counter.Keys, (std::vector<int>{Qt::Key_PageDown, Qt::Key_Home, Qt::Key_Escape, Qt::Key_A}));
    EXPECT_EQ(edit->text().toStdString(), "a");
}

TEST_F(FormWidgetTest, KeyTakenByThePreviewNeverReachesTheWidget) {
    TForm form(nullptr);
    form.KeyPreview = true;
    form.OnKeyDown = [](TObject*, uint16_t& key, TShiftState) {
        // Setting the key to 0 marks it as used up, so the edit gets "a" and "c" but not "b".
        if (key == 'B') key = 0;
    };
    form.Show();
    auto* edit = new QLineEdit(WidgetOf(form));
    edit->show();
    QTest::keyClicks(edit, "abc");
    EXPECT_EQ(edit->text().toStdString(), "ac");
}

TEST_F(FormWidgetTest, OldCreateOrderRunsOnCreateWithTheFormDataElseAfterConstruction) {
    for (bool oldOrder : {true, false}) {
        std::vector<std::string> steps;
        TForm form(nullptr);
        form.OldCreateOrder = oldOrder;
        form.OnCreate = [&](TObject*) { steps.push_back("OnCreate"); };
        // Both stages are called by hand, with a marker between them. Under the old order OnCreate
        // fires in the first call, otherwise in the second; the exact comparison also shows that
        // it fires once, not in both.
        form.FormDataRead();
        steps.push_back("rest of construction");
        form.AfterConstruction();
        EXPECT_EQ(steps, oldOrder ? (std::vector<std::string>{"OnCreate", "rest of construction"})
                                  : (std::vector<std::string>{"rest of construction", "OnCreate"}));
    }
}
