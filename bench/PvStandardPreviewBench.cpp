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

constexpr int32_t LargePageCount = 10000;

// An A4 page at 96 pixels per inch: a frame, a heading and 24 lines of
// text, about 20 KB of records.
void RecordPage(TMetafile& page, int number) {
    page.SetWidth(794);
    page.SetHeight(1123);
    TMetafileCanvas canvas(&page, 0);
    canvas.Rectangle(30, 30, 764, 1093);
    canvas.Font.Height = 24;
    canvas.TextOut(60, 50, "Inventory, page " + std::to_string(number));
    canvas.Font.Height = 13;
    for (int line = 0; line < 24; ++line) {
        int y = 100 + line * 40;
        canvas.TextOut(60, y,
                       "Article " + std::to_string(number * 100 + line) + ", warehouse " +
                           std::to_string(line % 7 + 1) + ", shelf " + std::to_string(line % 13 + 1) +
                           ", counted 2024-03-" + std::to_string(line % 28 + 1));
        canvas.TextOut(560, y, std::to_string((number + line) % 997) + " pcs");
        canvas.MoveTo(60, y + 20);
        canvas.LineTo(734, y + 20);
    }
}

void WriteReportFile(const std::string& fileName, int32_t pages) {
    TPvPageList list;
    list.PageStream = TPvStream::CreateInMemory(100000).release();
    for (int32_t k = 1; k <= pages; ++k) {
        TMetafile page;
        RecordPage(page, k);
        list.AddPage(page);
    }
    list.Finish();
    list.CopyToFile(fileName);
}

fs::path TempFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? fs::path(folder) : fs::path("/tmp");
}

const std::string& LargeReportFile() {
    static const std::string fileName = [] {
        std::string name = (TempFolder() / "pagivex-bench-10000-pages.pvx").string();
        std::error_code error;
        const uintmax_t size = fs::file_size(name, error);
        if (!error && size > 150'000'000 && size < 260'000'000) {
            TPvPageList list;
            list.OpenReportFile(name);
            if (list.StoredPages == LargePageCount) return name;
        }
        std::fprintf(stderr, "writing %s (%d pages)...\n", name.c_str(), LargePageCount);
        std::string partial = name + ".part" + std::to_string(::getpid());
        WriteReportFile(partial, LargePageCount);
        fs::rename(partial, name);
        return name;
    }();
    return fileName;
}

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
    const fs::path file = TempFolder() / ("pvbench-window-" + std::to_string(::getpid()) + ".pvx");
    WriteReportFile(file.string(), 20);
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
    const std::string& file = LargeReportFile();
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
