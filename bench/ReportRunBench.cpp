// A report of 1,000 A4 pages with 60 lines of text each run into the page
// store, plain and coded: pages per second, and the memory the run needs.
// The page stream keeps 100,000 bytes in memory and moves the rest to its
// temporary file, so the run should need little more than that plus the
// page being recorded, however many pages it makes.
//
// Memory is measured in a child process of its own for each variant (this
// program started again with --measure-run=plain or =coded): its peak
// resident size during one run, above its resident size just before it.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ProcessMemory.h"
#include "pages/PvStream.h"
#include "platform/backend/QtRuntime.h"
#include "platform/classlib/Canvas.h"
#include "printing/PvPrinter.h"

namespace {

constexpr int PageCount = 1000;
constexpr int LinesPerPage = 60;

struct RunFigures {
    bool InMemory = true;
    long long StreamBytes = 0;
};

// One run as a report makes it: every position in tenths of a millimetre,
// converted by the printer.
RunFigures RunReport(bool coded, int pageCount = PageCount) {
    TPvPrinter printer;
    printer.SetPageCompression(coded);
    printer.BeginDocument();
    for (int page = 1; page <= pageCount; ++page) {
        printer.NewPage();
        TCanvas& canvas = *printer.PageCanvas;
        canvas.Font.Height = printer.ToDeviceHeight(35);
        for (int line = 0; line < LinesPerPage; ++line) {
            std::string text = "Page " + std::to_string(page) + ", line " + std::to_string(line + 1) +
                               ": article " + std::to_string(page * 100 + line) + ", quantity " +
                               std::to_string(line % 9 + 1) + ", price 12.50";
            canvas.TextOut(printer.ToDeviceX(150), printer.ToDeviceY(150 + line * 45), text);
        }
    }
    printer.EndDocument();
    RunFigures figures;
    figures.InMemory = printer.PageStream->HeldInMemory();
    figures.StreamBytes = printer.PageStream->Size();
    return figures;
}

// The child: one run, then "<resident before> <peak during>" in kB. A run of
// one page first loads fonts and fills the toolkit's caches; the peak mark
// is reset after it, so neither that nor the toolkit's start counts.
int MeasureRunInChild(bool coded) {
    RunReport(coded, 1);
    long long before = StatusKilobytes("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";
    RunReport(coded);
    std::printf("%lld %lld\n", before, StatusKilobytes("VmHWM"));
    return 0;
}

// Starts this program again to measure one variant; the peak above the
// resident size before the run, in kB, or -1.
long long PeakAboveStartKilobytes(bool coded) {
    std::string command = std::filesystem::read_symlink("/proc/self/exe").string();
    command.insert(command.begin(), '\'');
    command += coded ? "' --measure-run=coded" : "' --measure-run=plain";
    FILE* child = popen(command.c_str(), "r");
    if (!child) return -1;
    long long before = -1;
    long long peak = -1;
    int read = std::fscanf(child, "%lld %lld", &before, &peak);
    int status = pclose(child);
    if (read != 2 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || before < 0 || peak < 0) return -1;
    return peak - before;
}

void BM_ReportRun(benchmark::State& state) {
    const bool coded = state.range(0) != 0;
    RunFigures figures;
    for (auto _ : state) figures = RunReport(coded);
    state.SetItemsProcessed(state.iterations() * PageCount);
    state.counters["pages_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * PageCount), benchmark::Counter::kIsRate);
    state.counters["stream_MB"] = static_cast<double>(figures.StreamBytes) / 1e6;
    state.counters["in_memory"] = figures.InMemory ? 1 : 0;
    // Measured once per variant, not at every round of iterations.
    static const long long peak[2] = {PeakAboveStartKilobytes(false), PeakAboveStartKilobytes(true)};
    state.counters["peak_above_start_kB"] = static_cast<double>(peak[coded]);
}

}  // namespace

BENCHMARK(BM_ReportRun)->Arg(0)->Arg(1)->ArgName("coded")->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // No printer is needed for a run into the page store: a scheduler that
    // does not answer leaves the printer without one, on A4.
    setenv("CUPS_SERVER", "127.0.0.1:1", 1);
    EnsureToolkitApplication();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--measure-run=plain") == 0) return MeasureRunInChild(false);
        if (std::strcmp(argv[i], "--measure-run=coded") == 0) return MeasureRunInChild(true);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
