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
#include <memory>
#include <string>
#include <vector>

#include "bench/ProcessMemory.h"
#include "bench/ReportPages.h"
#include "platform/backend/QtWinControl.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/Metafile.h"
#include "preview/PvPrev.h"
#include "printing/PvPrinter.h"

namespace {

namespace fs = std::filesystem;

void RecordNumberedStatement(TMetafile& page, int32_t number) {
    RecordStatementPage(page, "Statement, page " + std::to_string(number));
}

// The corpus images that load as pages.
std::vector<std::vector<uint8_t>> CorpusPages() {
    std::vector<std::vector<uint8_t>> pages;
    for (CorpusImage& image : CorpusImages()) {
        TMetafile page;
        try {
            page.SetBytes(image.bytes);
        } catch (const std::exception&) {
            continue;
        }
        pages.push_back(std::move(image.bytes));
    }
    return pages;
}

// A report file of pages, in a folder of its own that goes with it.
class ReportFile {
public:
    ReportFile(int32_t pages, const PageRecorder& record) {
        folder_ = fs::temp_directory_path() / ("pvbench-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        WriteRecordedReport(Path(), pages, record);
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

void PageChange(benchmark::State& state, int32_t pages, const PageRecorder& record) {
    if (pages < 2) {
        state.SkipWithError("no pages");
        return;
    }
    ReportFile file(pages, record);
    ShownPreview shown(file.Path());
    int32_t next = 1;
    for (auto _ : state) {
        next = next % pages + 1;
        shown.preview.SetPageNumber(next);
    }
    state.SetItemsProcessed(state.iterations());
}

void PaintAtTwoThousand(benchmark::State& state) {
    ReportFile file(2, RecordNumberedStatement);
    ShownPreview shown(file.Path());
    shown.preview.SetZoom(2000);
    for (auto _ : state) shown.preview.PageImage->Repaint();
    state.counters["imageWidth"] = shown.preview.PageImage->Width();
}

void PagingMemory(benchmark::State& state) {
    ReportFile file(1000, RecordNumberedStatement);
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
    static const std::vector<std::vector<uint8_t>> corpus = CorpusPages();
    const auto corpusPages = static_cast<int32_t>(corpus.size());
    benchmark::RegisterBenchmark("PageChange/reportPage", PageChange, 8, RecordNumberedStatement)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PageChange/corpus", PageChange, corpusPages,
                                 [](TMetafile& page, int32_t number) { page.SetBytes(corpus[number - 1]); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(int64_t{corpusPages} * 3)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("PaintVisibleArea/zoom2000", PaintAtTwoThousand)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PagingMemory/1000pages", PagingMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
