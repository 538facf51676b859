/*
 * Exercises the open, save and message dialogs at two levels. One test answers requests from a
 * scripted driver and inspects what the dialog asked; the others install the toolkit driver and
 * work the real Qt windows. Because Execute and ShowMessage block until their window closes, a
 * widget test must arm WhenShown first: its timer fires inside the dialog's own event loop, fills
 * in or reads the window, and closes it. Results travel back through locals captured by reference,
 * which the blocking call keeps alive.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/classlib/Application.h"
#include "platform/classlib/Dialogs.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

// Runs the check on the first visible top-level widget of type T once one
// shows; the check closes it.
template <class T>
void WhenShown(std::function<void(T&)> check) {
    // Polling is needed because the window does not exist yet when the check is registered. The
    // timer has no parent, so it deletes itself after the match; if no T ever shows, it keeps
    // firing.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* found = qobject_cast<T*>(widget);
            if (!found || !found->isVisible()) continue;
            // Stopping comes before the check because ListedNames processes events, and a timer
            // still running would enter the same check again from there.
            timer->stop();
            timer->deleteLater();
            check(*found);
            return;
        }
    });
    timer->start(10);
}

// The names the file dialog lists once it has read its folder.
std::vector<std::string> ListedNames(QFileDialog& dialog) {
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    std::vector<std::string> names;
    if (!list) return names;
    QElapsedTimer waited;
    // The folder is read asynchronously, so the rows are polled while events run. Two rows end the
    // wait early; a folder listing fewer costs the full 3 seconds and returns whatever was there
    // last.
    waited.start();
    while (waited.elapsed() < 3000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QModelIndex root = list->rootIndex();
        int rows = list->model()->rowCount(root);
        names.clear();
        for (int row = 0; row < rows; ++row)
            names.push_back(list->model()->index(row, 0, root).data().toString().toStdString());
        if (names.size() >= 2) break;
    }
    // Sorting goes by byte value, so upper case comes before lower case and the result does not
    // depend on the view's own order.
    std::sort(names.begin(), names.end());
    return names;
}

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// A folder of its own, removed with the object.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pvdialogs-XXXXXX").string();
        // mkdtemp overwrites the X characters in the string's own buffer, so pattern holds the
        // real name afterwards. On failure the path stays empty.
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Puts the toolkit driver in place for one scope. SetDialogDriver hands back the driver it
// replaces, and the destructor reinstates that one, so later tests find what was there before.
class ToolkitDialogs {
public:
    ToolkitDialogs() : previous_(SetDialogDriver(NewToolkitDialogDriver())) {}
    ~ToolkitDialogs() { SetDialogDriver(previous_); }

private:
    std::shared_ptr<DialogDriver> previous_;
};

}  // namespace

TEST(DialogsTest, FilterPairsDefaultsAndTheDefaultExtension) {
    auto dialogs = ScriptedDialogs::Install();
    TSaveDialog dialog(nullptr);
    EXPECT_EQ(dialog.Options, ofHideReadOnly | ofEnableSizing);
    EXPECT_EQ(dialog.FilterIndex, 1);
    dialog.Filter = "Reports (*.PVX)|*.PVX|Pictures|*.png;*.svg";
    dialog.DefaultExt = "PVX";
    // Answers are consumed in order, one for each Execute. The second argument comes back as
    // FilterIndex.
    dialogs->Answer("/tmp/report", 2);
    dialogs->Answer("/tmp/report.old");
    dialogs->Cancel();
    ASSERT_TRUE(dialog.Execute());
    // The name had no extension, so DefaultExt is added, even though the chosen filter is the
    // pictures one. The next answer, report.old, already has an extension and stays as it is.
    EXPECT_EQ(dialog.FileName, "/tmp/report.PVX");
    EXPECT_EQ(dialog.FilterIndex, 2);
    const FileDialogRequest& asked = dialogs->Requests.at(0);
    EXPECT_EQ(asked.Kind, FileDialogKind::Save);
    ASSERT_EQ(asked.Filters.size(), 2u);
    EXPECT_EQ(asked.Filters[1].Description, "Pictures");
    EXPECT_EQ(asked.Filters[1].Patterns, "*.png;*.svg");
    EXPECT_FALSE(asked.ConfirmReplace);
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, "/tmp/report.old");
    EXPECT_FALSE(dialog.Execute());
    // A cancelled dialog leaves the name from the previous run.
    EXPECT_EQ(dialog.FileName, "/tmp/report.old");
}

TEST(DialogsWidgetTest, OpenDialogListsReportFilesInAnyCaseAndTakesAMissingName) {
    ToolkitDialogs toolkit;
    ScratchFolder folder;
    Touch(folder.File("report.pvx"));
    Touch(folder.File("OLD.PVX"));
    Touch(folder.File("notes.txt"));
    TOpenDialog dialog(nullptr);
    dialog.Title = "Load report";
    dialog.Filter = "Pagivex file (*.PVX)|*.PVX";
    dialog.InitialDir = folder.Path();
    std::vector<std::string> listed;
    std::string title, filter;
    WhenShown<QFileDialog>([&](QFileDialog& shown) {
        title = shown.windowTitle().toStdString();
        listed = ListedNames(shown);
        shown.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("missing.pvx"));
        // QFileDialog makes accept protected while QDialog has it public. The call is virtual, so
        // the file dialog's own handling of the typed name still runs.
        static_cast<QDialog&>(shown).accept();
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(title, "Load report");
    // The filter is written in upper case yet matches report.pvx too, while notes.txt is left out.
    EXPECT_EQ(listed, (std::vector<std::string>{"OLD.PVX", "report.pvx"}));
    EXPECT_EQ(std::filesystem::path(dialog.FileName), std::filesystem::path(folder.File("missing.pvx")));
}

TEST(DialogsWidgetTest, SaveDialogReplacesAnExistingFileWithoutAsking) {
    ToolkitDialogs toolkit;
    ScratchFolder folder;
    Touch(folder.File("kept.PVX"));
    TSaveDialog dialog(nullptr);
    dialog.Filter = "Pagivex file(*.PVX)|*.PVX";
    dialog.InitialDir = folder.Path();
    WhenShown<QFileDialog>([&](QFileDialog& shown) {
        shown.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("kept.PVX"));
        static_cast<QDialog&>(shown).accept();
    });
    // A question would wait for an answer that never comes.
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(std::filesystem::path(dialog.FileName), std::filesystem::path(folder.File("kept.PVX")));
}

TEST(DialogsWidgetTest, MessageBoxShowsTheTextWithAnOkButton) {
    ToolkitDialogs toolkit;
    std::string text;
    // Filled inside the check, because the box may be gone once ShowMessage returns.
    QMessageBox::StandardButtons buttons;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        text = box.text().toStdString();
        buttons = box.standardButtons();
        box.accept();
    });
    ShowMessage("File does not exist");
    EXPECT_EQ(text, "File does not exist");
    EXPECT_EQ(buttons, QMessageBox::Ok);
}
