// Drawing pages of a few kilobytes whose bitmaps or figures once cost
// seconds or gigabytes: each loaded and drawn on an image of an A4 page at 96 pixels
// per inch (794 x 1123, the preview's page at 100 %), first on its own and
// then as a repaint of a page already drawn, with the peak memory the
// drawings took beyond what the process held before them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "bench/ProcessMemory.h"
#include "platform/backend/QtRuntime.h"
#include "platform/classlib/Bitmap.h"
#include "platform/classlib/Metafile.h"
#include "tests/support/CostlyBitmapPages.h"
#include "tests/support/CostlyFigurePages.h"

namespace {

void Draw(TBitmap& bitmap, const TMetafile& metafile) {
    bitmap.Canvas()->StretchDraw(Rect(0, 0, kCostlyPageWidth, kCostlyPageHeight), metafile);
    benchmark::DoNotOptimize(bitmap.Pixel(0, 0));  // ends the painting
}

void FirstDrawing(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    TBitmap bitmap;
    bitmap.SetSize(kCostlyPageWidth, kCostlyPageHeight);
    const long long before = StatusKilobytes("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    for (auto _ : state) {
        TMetafile metafile;
        metafile.SetBytes(bytes);
        Draw(bitmap, metafile);
    }
    state.counters["peakGrowthMiB"] = static_cast<double>(StatusKilobytes("VmHWM") - before) / 1024;
}

void Repaint(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    TBitmap bitmap;
    bitmap.SetSize(kCostlyPageWidth, kCostlyPageHeight);
    TMetafile metafile;
    metafile.SetBytes(bytes);
    Draw(bitmap, metafile);  // drawn once, before timing
    for (auto _ : state) Draw(bitmap, metafile);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureToolkitApplication();
    static std::vector<CostlyPage> pages = CostlyBitmapPages();
    for (CostlyPage& page : CostlyFigurePages()) pages.push_back(std::move(page));
    for (const CostlyPage& page : pages) {
        benchmark::RegisterBenchmark(("FirstDrawing/a4/" + page.name).c_str(), FirstDrawing, page.bytes)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3);
        benchmark::RegisterBenchmark(("Repaint/a4/" + page.name).c_str(), Repaint, page.bytes)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
