// The toolkit's print dialog on the private CUPS queues: preset with the
// printer, copies and page range it is given, it hands back what the user
// chose, with the printer as its index in the list it was given.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPrintDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/classlib/PrintDialogDriver.h"
#include "tests/support/CupsQueue.h"

namespace {

class QtPrintDialogWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (queue.Name.empty() || duplex.Name.empty()) GTEST_SKIP() << CupsQueue::Absence();
        SetPrintDialogDriver(nullptr);  // the toolkit's
        choices.Printers = {queue.Name, duplex.Name};
    }

    // Shows the dialog and has the user act on it once it is up.
    bool Execute(const std::function<void(QPrintDialog&)>& user) {
        QTimer::singleShot(0, [user] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QPrintDialog*>(widget); dialog && dialog->isVisible()) user(*dialog);
        });
        return InstalledPrintDialogDriver().Execute(choices);
    }

    template <class Widget>
    static Widget& Child(QPrintDialog& dialog, const char* name) {
        Widget* child = dialog.findChild<Widget*>(name);
        if (!child) throw std::runtime_error(std::string("the print dialog has no ") + name);
        return *child;
    }

    CupsQueue queue = CupsQueue::FromEnvironment();
    CupsQueue duplex = CupsQueue::DuplexFromEnvironment();
    PrintDialogChoices choices;
};

}  // namespace

TEST_F(QtPrintDialogWidgetTest, TheDialogShowsThePresetAndHandsBackTheUsersChoices) {
    choices.PrinterIndex = 1;
    choices.Copies = 2;
    choices.Orientation = poLandscape;
    choices.MinPage = 1;
    choices.MaxPage = 5;
    choices.FromPage = 1;
    choices.ToPage = 5;
    QString shownPrinter;
    int shownCopies = 0;
    int shownLast = 0;
    ASSERT_TRUE(Execute([&](QPrintDialog& dialog) {
        shownPrinter = Child<QComboBox>(dialog, "printers").currentText();
        shownCopies = Child<QSpinBox>(dialog, "copies").value();
        shownLast = Child<QSpinBox>(dialog, "to").maximum();
        Child<QComboBox>(dialog, "printers").setCurrentText(QString::fromStdString(queue.Name));
        Child<QSpinBox>(dialog, "copies").setValue(3);
        Child<QRadioButton>(dialog, "printRange").setChecked(true);
        Child<QSpinBox>(dialog, "from").setValue(2);
        Child<QSpinBox>(dialog, "to").setValue(4);
        dialog.accept();
    }));
    EXPECT_EQ(shownPrinter.toStdString(), duplex.Name);
    EXPECT_EQ(shownCopies, 2);
    EXPECT_EQ(shownLast, 5);
    EXPECT_EQ(choices.PrinterIndex, 0);
    EXPECT_EQ(choices.Copies, 3);
    EXPECT_EQ(choices.Orientation, poLandscape);
    EXPECT_TRUE(choices.PageRangeChosen);
    EXPECT_EQ(choices.FromPage, 2);
    EXPECT_EQ(choices.ToPage, 4);
}

TEST_F(QtPrintDialogWidgetTest, AllPagesGiveNoRangeAndACancelledDialogChangesNothing) {
    choices.MinPage = 1;
    choices.MaxPage = 0;  // a finished run without pages: no range to offer
    ASSERT_TRUE(Execute([](QPrintDialog& dialog) { dialog.accept(); }));
    EXPECT_FALSE(choices.PageRangeChosen);
    EXPECT_EQ(choices.FromPage, 0);
    EXPECT_EQ(choices.ToPage, 0);
    EXPECT_EQ(choices.PrinterIndex, 0);  // the default printer, by its index

    choices.Copies = 7;
    EXPECT_FALSE(Execute([](QPrintDialog& dialog) {
        Child<QSpinBox>(dialog, "copies").setValue(3);
        dialog.reject();
    }));
    EXPECT_EQ(choices.Copies, 7);
}
