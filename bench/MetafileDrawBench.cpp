// Drawing a page: the first drawing of a page (the check of its records
// included) and a repaint, for the real-world images beside the project,
// each on its own at its own size and on an image of A4 at 96 pixels per
// inch (794 x 1123, the preview's page at 100 %), and for a report page
// recorded here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/ReportPages.h"
#include "platform/backend/QtRuntime.h"
#include "platform/classlib/Bitmap.h"
#include "platform/classlib/MemoryStream.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/MetafileCanvas.h"

namespace {

constexpr int32_t kPageWidth = 794;
constexpr int32_t kPageHeight = 1123;

std::vector<uint8_t> ReportPage() {
    TMetafile metafile;
    RecordStatementPage(metafile, "Quarterly statement");
    return metafile.Bytes();
}

std::unique_ptr<TMetafile> Loaded(const std::vector<uint8_t>& bytes) {
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetBytes(bytes);
    return metafile;
}

void Draw(TBitmap& bitmap, const TMetafile& metafile) {
    bitmap.Canvas()->StretchDraw(Rect(0, 0, bitmap.Width(), bitmap.Height()), metafile);
    benchmark::DoNotOptimize(bitmap.Pixel(0, 0));  // ends the painting
}

// A4 at 96 pixels per inch, or the image's own size when none is given.
void FirstDrawing(benchmark::State& state, const std::vector<std::vector<uint8_t>>& pages, bool ownSize) {
    if (pages.empty()) {
        state.SkipWithError("no pages");
        return;
    }
    TBitmap bitmap;
    const auto sized = Loaded(pages.front());
    bitmap.SetSize(ownSize ? std::max(1, sized->Width()) : kPageWidth,
                   ownSize ? std::max(1, sized->Height()) : kPageHeight);
    size_t next = 0;
    for (auto _ : state) {
        auto metafile = Loaded(pages[next++ % pages.size()]);
        Draw(bitmap, *metafile);
    }
    state.SetItemsProcessed(state.iterations());
}

void Repaint(benchmark::State& state, const std::vector<std::vector<uint8_t>>& pages) {
    if (pages.empty()) {
        state.SkipWithError("no pages");
        return;
    }
    std::vector<std::unique_ptr<TMetafile>> metafiles;
    TBitmap bitmap;
    bitmap.SetSize(kPageWidth, kPageHeight);
    for (const auto& page : pages) {
        metafiles.push_back(Loaded(page));
        Draw(bitmap, *metafiles.back());  // drawn once, before timing
    }
    size_t next = 0;
    for (auto _ : state) Draw(bitmap, *metafiles[next++ % metafiles.size()]);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureToolkitApplication();
    static const std::vector<CorpusImage> images = CorpusImages();
    static std::vector<std::vector<std::vector<uint8_t>>> each;
    static std::vector<std::vector<uint8_t>> corpus;
    for (const CorpusImage& image : images) {
        each.push_back({image.bytes});
        corpus.push_back(image.bytes);
    }
    static const std::vector<std::vector<uint8_t>> report = {ReportPage()};
    std::vector<benchmark::internal::Benchmark*> benches;
    for (size_t i = 0; i < images.size(); ++i) {
        benches.push_back(benchmark::RegisterBenchmark(("FirstDrawing/ownSize/" + images[i].name).c_str(), FirstDrawing,
                                                       each[i], true));
        benches.push_back(
            benchmark::RegisterBenchmark(("FirstDrawing/a4/" + images[i].name).c_str(), FirstDrawing, each[i], false));
    }
    benches.push_back(benchmark::RegisterBenchmark("Repaint/corpus", Repaint, corpus));
    benches.push_back(benchmark::RegisterBenchmark("FirstDrawing/reportPage", FirstDrawing, report, false));
    benches.push_back(benchmark::RegisterBenchmark("Repaint/reportPage", Repaint, report));
    for (auto* bench : benches) bench->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
