// Drawing pages of a few kilobytes whose figures once cost seconds or
// gigabytes: each loaded and drawn once on an image of an A4 page at 96
// pixels per inch (794 x 1123, the preview's page at 100 %), with the peak
// memory the drawing took beyond what the process held before it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/ProcessMemory.h"
#include "platform/backend/QtRuntime.h"
#include "platform/classlib/Bitmap.h"
#include "platform/classlib/Metafile.h"
#include "tests/support/CostlyFigurePages.h"

namespace {

constexpr int32_t kPageWidth = 794;
constexpr int32_t kPageHeight = 1123;

void FirstDrawing(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    TBitmap bitmap;
    bitmap.SetSize(kPageWidth, kPageHeight);
    const long long before = StatusKilobytes("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    for (auto _ : state) {
        TMetafile metafile;
        metafile.SetBytes(bytes);
        bitmap.Canvas()->StretchDraw(Rect(0, 0, kPageWidth, kPageHeight), metafile);
        benchmark::DoNotOptimize(bitmap.Pixel(0, 0));  // ends the painting
    }
    state.counters["peakGrowthMiB"] = static_cast<double>(StatusKilobytes("VmHWM") - before) / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureToolkitApplication();
    static const std::vector<CostlyFigurePage> pages = CostlyFigurePages();
    for (const CostlyFigurePage& page : pages)
        benchmark::RegisterBenchmark(("FirstDrawing/a4/" + page.name).c_str(), FirstDrawing, page.bytes)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
