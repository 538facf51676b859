#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "platform/classlib/Application.h"
#include "platform/classlib/Exception.h"
#include "platform/classlib/Screen.h"

TEST(ApplicationWidgetTest, ScreenResolutionIsTheOffscreenScreens) { EXPECT_EQ(Screen->PixelsPerInch, 96); }

TEST(ApplicationWidgetTest, DefaultHandlerShowsTheMessageInABoxAndReturnsWhenItIsClosed) {
    TExceptionEvent saved = Application->OnException;
    Application->OnException = nullptr;
    QString shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible()) continue;
            shown = box->text();
            box->accept();
        }
    });
    closer.start(10);
    Application->HandleException(Exception("Printer on fire"));
    Application->OnException = saved;
    EXPECT_EQ(shown.toStdString(), "Printer on fire");
}
