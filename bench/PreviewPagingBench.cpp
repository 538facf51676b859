// The preview control on the offscreen screen, at page-width zoom in a
// control of the preview window's size: setting PageNumber until the new
// page is painted (fetch, then the direct draw), for a report page recorded
// here and for the real-world images beside the project; one paint of the
// visible area at 2000 %; memory after paging once through 1,000 pages.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/ProcessMemory.h"
#include "pages/PvPageList.h"
#include "pages/PvStream.h"
#include "platform/backend/QtWinControl.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/MetafileCanvas.h"
#include "preview/PvPrev.h"
#include "printing/PvPrinter.h"

namespace {

namespace fs = std::filesystem;

using Pages = std::vector<std::unique_ptr<TMetafile>>;

std::unique_ptr<TMetafile> ReportPage(int number) {
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetWidth(794);
    metafile->SetHeight(1123);
    // The recording lands in the metafile when the canvas goes.
    auto canvasOwner = std::make_unique<TMetafileCanvas>(metafile.get(), 0);
    TMetafileCanvas& canvas = *canvasOwner;
    canvas.Brush.Style = bsClear;
    canvas.Rectangle(38, 38, 756, 1085);
    canvas.Font.Size = 14;
    canvas.TextOut(50, 45, "Statement, page " + std::to_string(number));
    canvas.Font.Size = 10;
    for (int line = 0; line < 60; ++line) {
        const int32_t y = 80 + line * 16;
        canvas.TextOut(50, y, "Item " + std::to_string(line + 1) + "  delivered to the northern depot");
        canvas.TextOut(600, y, std::to_string(1000 + line * 37) + ".00");
        canvas.MoveTo(50, y + 15);
        canvas.LineTo(744, y + 15);
    }
    canvasOwner.reset();
    return metafile;
}

Pages CorpusPages() {
    Pages pages;
    const fs::path folder = fs::path(PV_SOURCE_DIR) / ".." / "shared" / "corpus" / "emf";
    std::error_code error;
    if (!fs::is_directory(folder, error)) return pages;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto page = std::make_unique<TMetafile>();
        try {
            page->SetBytes(bytes);
        } catch (const std::exception&) {
            continue;
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

// A report file of the pages, in a folder of its own that goes with it.
class ReportFile {
public:
    explicit ReportFile(const Pages& pages) {
        folder_ = fs::temp_directory_path() / ("pvbench-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        TPvPageList list;
        list.PageStream = TPvStream::CreateInMemory(100000).release();
        for (const auto& page : pages) list.AddPage(*page);
        list.Finish();
        list.CopyToFile(Path());
    }
    ~ReportFile() { fs::remove_all(folder_); }
    std::string Path() const { return (folder_ / "pages.pvx").string(); }

private:
    fs::path folder_;
};

// The preview as the window holds it: 644 x 506, shown, at page width.
struct ShownPreview {
    explicit ShownPreview(const std::string& file) {
        printer.LoadReportFile(file);
        preview.SetBounds(0, 0, 644, 506);
        preview.Handle();
        static_cast<QtControlWindow*>(preview.Window())->Widget()->show();
        preview.AttachPrinter(&printer);
        preview.ZoomPageWidth();
        Application->ProcessMessages();
    }
    ~ShownPreview() { preview.AttachPrinter(nullptr); }
    TPvPrinter printer;
    TPvPreview preview{nullptr};
};

void PageChange(benchmark::State& state, const Pages* all) {
    const Pages& pages = *all;
    if (pages.size() < 2) {
        state.SkipWithError("no pages");
        return;
    }
    ReportFile file(pages);
    ShownPreview shown(file.Path());
    const auto total = static_cast<int32_t>(pages.size());
    int32_t next = 1;
    for (auto _ : state) {
        next = next % total + 1;
        shown.preview.SetPageNumber(next);
    }
    state.SetItemsProcessed(state.iterations());
}

void PaintAtTwoThousand(benchmark::State& state) {
    Pages pages;
    pages.push_back(ReportPage(1));
    pages.push_back(ReportPage(2));
    ReportFile file(pages);
    ShownPreview shown(file.Path());
    shown.preview.SetZoom(2000);
    for (auto _ : state) shown.preview.PageImage->Repaint();
    state.counters["imageWidth"] = shown.preview.PageImage->Width();
}

void PagingMemory(benchmark::State& state) {
    Pages pages;
    for (int page = 1; page <= 1000; ++page) pages.push_back(ReportPage(page));
    ReportFile file(pages);
    pages.clear();
    ShownPreview shown(file.Path());
    for (auto _ : state) {
        for (int32_t page = 2; page <= 10; ++page) shown.preview.SetPageNumber(page);
        const long long before = StatusKilobytes("VmRSS");
        for (int32_t page = 11; page <= 1000; ++page) shown.preview.SetPageNumber(page);
        state.counters["rssGrowthKiB"] = static_cast<double>(StatusKilobytes("VmRSS") - before);
        shown.preview.SetPageNumber(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication application(argc, argv);
    static const Pages report = [] {
        Pages pages;
        for (int page = 1; page <= 8; ++page) pages.push_back(ReportPage(page));
        return pages;
    }();
    static const Pages corpus = CorpusPages();
    benchmark::RegisterBenchmark("PageChange/reportPage", PageChange, &report)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PageChange/corpus", PageChange, &corpus)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(static_cast<int64_t>(corpus.size()) * 3)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("PaintVisibleArea/zoom2000", PaintAtTwoThousand)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PagingMemory/1000pages", PagingMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
