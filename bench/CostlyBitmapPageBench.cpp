// Drawing pages of a few kilobytes whose bitmaps once cost seconds or
// gigabytes: each loaded and drawn on an image of an A4 page at 96 pixels
// per inch (794 x 1123, the preview's page at 100 %), first on its own and
// then as a repaint of a page already drawn, with the peak memory the
// drawings took beyond what the process held before them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "bench/ProcessMemory.h"
#include "platform/backend/QtRuntime.h"
#include "platform/classlib/Bitmap.h"
#include "platform/classlib/Metafile.h"
#include "tests/support/CostlyBitmapPages.h"

namespace {

constexpr int32_t kPageWidth = 794;
constexpr int32_t kPageHeight = 1123;

void Draw(TBitmap& bitmap, const TMetafile& metafile) {
    bitmap.Canvas()->StretchDraw(Rect(0, 0, kPageWidth, kPageHeight), metafile);
    benchmark::DoNotOptimize(bitmap.Pixel(0, 0));  // ends the painting
}

void FirstDrawing(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    TBitmap bitmap;
    bitmap.SetSize(kPageWidth, kPageHeight);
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
    bitmap.SetSize(kPageWidth, kPageHeight);
    TMetafile metafile;
    metafile.SetBytes(bytes);
    Draw(bitmap, metafile);  // drawn once, before timing
    for (auto _ : state) Draw(bitmap, metafile);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureToolkitApplication();
    static const std::vector<CostlyBitmapPage> pages = CostlyBitmapPages();
    for (const CostlyBitmapPage& page : pages) {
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
