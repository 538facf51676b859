// The preview window on the offscreen screen, as the program opens it for a
// report printer (maximized, page-width zoom):
// - Page Down, sent as a key event to the focused preview control, until
//   the next page is painted (the window's key handling, the page fetch and
//   the direct draw); a recorded report page, target under 10 ms;
// - the Load command with its dialog answered, until page 1 of a 10,000-page
//   report file of about 200 MB is painted; target under 50 ms.
// The large file is made once in the temporary folder and kept for later
// runs (the report-file benchmark makes and uses the same file).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/ReportPages.h"
#include "pages/PvPageList.h"
#include "pages/PvStream.h"
#include "platform/backend/QtWinControl.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/DialogDriver.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/MetafileCanvas.h"
#include "preview/PvPrev.h"
#include "printing/PvPrntr.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t LargePageCount = LargeInventoryPages;

// Answers every file dialog with one file.
class AnsweringDialogs : public DialogDriver {
public:
    explicit AnsweringDialogs(std::string fileName) : fileName_(std::move(fileName)) {}
    bool RunFileDialog(const FileDialogRequest&, FileDialogAnswer& answer) override {
        answer.FileName = fileName_;
        answer.FilterIndex = 1;
        return true;
    }
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }

private:
    std::string fileName_;
};

// The window the factory opens, with the empty report's run behind it.
struct OpenWindow {
    OpenWindow() {
        window = TPvStandardPreview::CreateForPrinter(Application, &printer);
        window->ShowWithStatus();
        printer.BeginDocument();
        printer.EndDocument();
        Application->ProcessMessages();
    }
    ~OpenWindow() {
        window->PvPreview->AttachPrinter(nullptr);
        delete window;
    }
    void Load(const std::string& fileName) {
        SetDialogDriver(std::make_shared<AnsweringDialogs>(fileName));
        window->LoadClick(window->LoadReport);
    }
    TPvPrinter printer;
    TPvStandardPreview* window = nullptr;
};

void SendKey(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void PageDownPainted(benchmark::State& state) {
    const fs::path file = BenchTemporaryFolder() / ("pvbench-window-" + std::to_string(::getpid()) + ".pvx");
    WriteInventoryReport(file.string(), 20);
    {
        OpenWindow open;
        open.Load(file.string());
        open.window->ZoomToWidthClick(open.window->ZoomToWidth);
        TPvPreview& preview = *open.window->PvPreview;
        preview.Handle();
        QWidget* focused = static_cast<QtControlWindow*>(preview.Window())->Widget();
        for (auto _ : state) {
            if (preview.PageNumber == preview.ReportPrinter->PageTotal) {
                state.PauseTiming();
                SendKey(focused, Qt::Key_Home);
                state.ResumeTiming();
            }
            const int32_t before = preview.PageNumber;
            SendKey(focused, Qt::Key_PageDown);
            if (preview.PageNumber != before + 1 || !preview.PageImage->PageLoaded)
                state.SkipWithError("Page Down did not show the next page");
        }
        state.counters["zoom"] = preview.Zoom;
    }
    fs::remove(file);
}

void LoadClickFirstPagePainted(benchmark::State& state) {
    const std::string& file = LargeInventoryReport();
    OpenWindow open;
    for (auto _ : state) {
        open.Load(file);
        if (open.printer.PageTotal != LargePageCount || !open.window->PvPreview->PageImage->PageLoaded)
            state.SkipWithError("the file did not load");
    }
    std::error_code error;
    state.counters["fileMB"] = static_cast<double>(fs::file_size(file, error)) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication application(argc, argv);
    StartPvPrntrModule(&CreatePreviewInterface<TPvStandardPreviewInterface>);
    benchmark::RegisterBenchmark("Window/PageDownPainted", PageDownPainted)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Window/LoadClickFirstPagePainted/10000pages", LoadClickFirstPagePainted)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    EndPvPrntrModule();
    return 0;
}
