/*
 * Checks how an unhandled error reaches the user and how a refused write reaches the caller. With
 * no OnException handler set, HandleException shows a message box and waits, so a timer has to
 * close the box during that wait. The file test lowers the size limit of the whole process for a
 * moment and puts it back before judging the result.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/classlib/Application.h"
#include "platform/classlib/Exception.h"
#include "platform/classlib/FileStream.h"
#include "platform/classlib/Screen.h"

TEST(ApplicationWidgetTest, ScreenResolutionIsTheOffscreenScreens) { EXPECT_EQ(Screen->PixelsPerInch, 96); }

// The message is the class library's own; the system's reason, where it
// is known, follows it.
TEST(ApplicationWidgetTest, DefaultHandlerShowsTheMessageAndItsCauseInABoxAndReturnsWhenItIsClosed) {
    TExceptionEvent saved = Application->OnException;
    Application->OnException = nullptr;
    QString shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            // Skips widgets that are not message boxes and boxes already closed, so the text kept
            // is that of the box now showing.
            if (!box || !box->isVisible()) continue;
            shown = box->text();
            box->accept();
        }
    });
    closer.start(10);
    Application->HandleException(Exception("Printer on fire"));
    EXPECT_EQ(shown.toStdString(), "Printer on fire");
    EWriteError full;
    // The cause is appended in brackets with its first letter made small.
    full.Cause = "No space left on device";
    Application->HandleException(full);
    EXPECT_EQ(shown.toStdString(), "Stream write error (no space left on device)");
    Application->OnException = saved;
}

TEST(ApplicationWidgetTest, WritingPastTheFileSizeLimitIsAWriteErrorNotTheProgramsEnd) {
    std::string path = (std::filesystem::temp_directory_path() / "pvtest-size-limit").string();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // A block of 4096 bytes cannot fit under 1024. The hard limit stays as it was, so the old soft
    // limit can be restored.
    limited.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::vector<char> block(4096, 'x');
    bool failed = false;
    {
        // The inner block closes the file before it is removed.
        TFileStream file(path, fmCreate);
        try {
            file.WriteBuffer(block.data(), static_cast<int32_t>(block.size()));
        } catch (const EWriteError&) {
            failed = true;
        }
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::filesystem::remove(path);
    EXPECT_TRUE(failed);
}
