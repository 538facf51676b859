/*
 * Shows file and message dialogs with the toolkit's own widgets, behind the DialogDriver
 * interface. A request's filters become name filter strings, the dialog blocks until it is closed,
 * and the chosen path and filter go back in the answer. The driver keeps no state between calls.
 */
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "platform/backend/QtConvert.h"
#include "platform/classlib/DialogDriver.h"

namespace {

// "*.PVX" as "*.[pP][vV][xX]": the dialog lists report.pvx and REPORT.PVX
// alike, as on the file systems the patterns were written for.
QString CaselessPattern(const QString& pattern) {
    QString caseless;
    for (QChar c : pattern) {
        // Digits, wildcards and letters without two cases pass unchanged, so "*.7z" becomes
        // "*.7[zZ]".
        if (c.isLetter() && c.toLower() != c.toUpper())
            caseless += QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper());
        else
            caseless += c;
    }
    return caseless;
}

// The toolkit reads a filter's patterns from the parentheses at its end and,
// with the details hidden, shows what stands before them: the description.
QString NameFilter(const FileFilter& filter) {
    QStringList patterns;
    // Empty parts are dropped and blanks trimmed, so "*.pvx; *.txt;" gives two patterns, joined
    // below by the space the toolkit expects between them.
    for (const QString& pattern : ToQString(filter.Patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        patterns << CaselessPattern(pattern.trimmed());
    return ToQString(filter.Description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
}

class ToolkitDialogDriver : public DialogDriver {
public:
    bool RunFileDialog(const FileDialogRequest& request, FileDialogAnswer& answer) override {
        QFileDialog dialog(QApplication::activeWindow(), ToQString(request.Title), ToQString(request.InitialDir));
        dialog.setObjectName(request.Kind == FileDialogKind::Save ? QStringLiteral("saveDialog")
                                                                  : QStringLiteral("openDialog"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.ConfirmReplace);
        dialog.setAcceptMode(request.Kind == FileDialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(request.FileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        QStringList filters;
        for (const FileFilter& filter : request.Filters) filters << NameFilter(filter);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // FilterIndex counts from 1: with three filters, 2 selects filters[1], while 0 or 4
            // falls back to the first.
            int index = request.FilterIndex >= 1 && request.FilterIndex <= filters.size() ? request.FilterIndex - 1 : 0;
            dialog.selectNameFilter(filters[index]);
        }
        if (!request.FileName.empty()) dialog.selectFile(ToQString(request.FileName));
        // On cancel the answer is left untouched, so the caller must look at the result before
        // reading it.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        answer.FileName = FromQString(dialog.selectedFiles().first());
        // Back to counting from 1. A filter that isn't found, or an empty list, gives -1 + 1 = 0,
        // which the next line raises to 1; of two identical filters the first is reported.
        answer.FilterIndex = static_cast<int32_t>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        if (answer.FilterIndex < 1) answer.FilterIndex = 1;
        return true;
    }

    void ShowMessage(const std::string& text) override {
        QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), ToQString(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    }
};

}  // namespace

std::shared_ptr<DialogDriver> NewToolkitDialogDriver() { return std::make_shared<ToolkitDialogDriver>(); }
