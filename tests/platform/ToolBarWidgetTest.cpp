/*
 * Checks a tool bar and a status bar through the toolkit widgets behind them. Controls are set up
 * through the class library, then measured, clicked or sent events as widgets, and the outcome is
 * read back from either side. The tool bar tests share a fixture that builds and shows its form
 * before each test, while the status bar test builds a form of its own.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <string>
#include <vector>

#include "platform/classlib/Application.h"
#include "platform/classlib/Form.h"
#include "platform/classlib/SpeedButton.h"
#include "platform/classlib/StatusBar.h"
#include "platform/classlib/ToolBar.h"
#include "platform/classlib/ToolButton.h"
#include "tests/support/ToolkitWidgets.h"

namespace {

// A form with a tool bar of: check, check, divider, check, check, button,
// speed button; the checks grouped in twos on either side of the divider.
class ToolBarWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 400, 200);
        bar->SetAlign(alTop);
        bar->SetParent(&form);
        bar->SetAutoSize(true);
        bar->SetBorderWidth(2);
        bar->SetFlat(true);
        // The divider goes in before the third check, so checks 0 and 1 form one group and 2 and 3
        // the other. It is not kept in checks, whose indexes therefore differ from the bar's:
        // checks[2] is bar control 3.
        for (int i = 0; i < 4; ++i) {
            if (i == 2) Add(tbsDivider)->SetWidth(8);
            TToolButton* check = Add(tbsCheck);
            check->Grouped = true;
            check->SetHint("check " + std::to_string(i));
            checks.push_back(check);
        }
        push = Add(tbsButton);
        push->OnClick = [this](TObject*) { ++pushes; };
        speed->SetCaption("&Close");
        speed->SetBounds(0, 0, 40, 22);
        speed->SetParent(bar);
        form.Show();
    }

    TToolButton* Add(TToolButtonStyle style) {
        auto* button = new TToolButton(&form);
        button->SetStyle(style);
        button->SetParent(bar);
        return button;
    }

    std::vector<bool> Downs() const {
        std::vector<bool> downs;
        for (TToolButton* check : checks) downs.push_back(check->Down());
        return downs;
    }

    // The cast is unchecked, so pass only controls whose widget is a QToolButton.
    static QToolButton* ButtonOf(TWinControl& control) { return static_cast<QToolButton*>(WidgetOf(control)); }

    // Must stay declared ahead of the bar and the speed button, whose initialisers take its
    // address as their owner.
    TForm form{nullptr};
    TToolBar* bar = new TToolBar(&form);
    std::vector<TToolButton*> checks;
    TToolButton* push = nullptr;
    TSpeedButton* speed = new TSpeedButton(&form);
    int pushes = 0;
};

}  // namespace

TEST_F(ToolBarWidgetTest, ButtonsStandSideBySideInABarAsHighAsOneRow) {
    EXPECT_EQ(bar->Height(), 32);
    EXPECT_EQ(bar->Width(), form.ClientWidth());
    std::vector<int> lefts;
    for (int32_t i = 0; i < bar->ControlCount(); ++i) lefts.push_back(bar->Controls(i)->Left());
    // A left edge is the sum of the widths before it: two checks of 23 put the divider at 46, and
    // its width of 8 puts the third check at 54.
    EXPECT_EQ(lefts, (std::vector<int>{0, 23, 46, 54, 77, 100, 123}));
    EXPECT_EQ(speed->Width(), 40);
    EXPECT_EQ(speed->Top(), TToolBar::RowMargin);
    // Inside the bar's border and top edge on screen.
    EXPECT_EQ(WidgetOf(*checks[0])->mapTo(WidgetOf(*bar), QPoint(0, 0)),
              QPoint(2, TToolBar::EdgeHeight + 2 + TToolBar::RowMargin));
}

TEST_F(ToolBarWidgetTest, GroupedChecksKeepOneDownPerGroupAndTheDownOneStaysDown) {
    QTest::mouseClick(ButtonOf(*checks[1]), Qt::LeftButton);
    EXPECT_EQ(Downs(), (std::vector<bool>{false, true, false, false}));
    QTest::mouseClick(ButtonOf(*checks[1]), Qt::LeftButton);
    EXPECT_EQ(Downs(), (std::vector<bool>{false, true, false, false}));
    EXPECT_TRUE(ButtonOf(*checks[1])->isChecked());
    QTest::mouseClick(ButtonOf(*checks[3]), Qt::LeftButton);
    EXPECT_EQ(Downs(), (std::vector<bool>{false, true, false, true}));
    // Setting Down in code releases the other check of the group as a click does, in the widget as
    // well as in the control.
    checks[0]->SetDown(true);
    EXPECT_EQ(Downs(), (std::vector<bool>{true, false, false, true}));
    EXPECT_FALSE(ButtonOf(*checks[1])->isChecked());
}

TEST_F(ToolBarWidgetTest, DisabledButtonTakesNoClick) {
    // This click proves that the handler is connected; without it, an unchanged count would say
    // nothing about the disabled button.
    QTest::mouseClick(ButtonOf(*push), Qt::LeftButton);
    push->SetEnabled(false);
    QTest::mouseClick(ButtonOf(*push), Qt::LeftButton);
    EXPECT_EQ(pushes, 1);
    EXPECT_FALSE(ButtonOf(*push)->isEnabled());
}

TEST_F(ToolBarWidgetTest, HintsShowAsToolTipsOnlyInAFormThatShowsHints) {
    for (bool show : {false, true}) {
        form.SetShowHint(show);
        // Qt has one tool tip for the whole program, so one left from the pass before would spoil
        // the check for visibility.
        QToolTip::hideText();
        QWidget* button = WidgetOf(*checks[2]);
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(button, &help);
        EXPECT_EQ(QToolTip::isVisible(), show);
        if (show) {
            EXPECT_EQ(QToolTip::text().toStdString(), "check 2");
        }
    }
    QToolTip::hideText();
}

TEST(StatusBarWidgetTest, PanelsStandSideBySideAndTheLastRunsToTheEnd) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 308, 100);
    auto* bar = new TStatusBar(&form);
    bar->SetAlign(alBottom);
    bar->SetParent(&form);
    TStatusPanel* first = bar->AddPanel();
    first->SetWidth(40);
    first->SetAlignment(taRightJustify);
    first->SetText("0%");
    bar->AddPanel()->SetText("Page");
    form.Show();
    QWidget* widget = WidgetOf(*bar);
    auto* right = widget->findChild<QWidget*>(QStringLiteral("panel0"));
    auto* last = widget->findChild<QWidget*>(QStringLiteral("panel1"));
    ASSERT_TRUE(right && last);
    // The outer size of 308 x 100 leaves a client area of 300 x 78. The first panel takes its 40
    // and the last one gets the other 260, though no width was set for it.
    EXPECT_EQ(WidgetOf(form)->size(), QSize(300, 78));
    EXPECT_EQ(right->geometry(), QRect(0, 0, 40, 19));
    EXPECT_EQ(last->geometry(), QRect(40, 0, 260, 19));
    EXPECT_EQ(bar->Top(), 100 - TForm::FrameHeight - 19);
}
