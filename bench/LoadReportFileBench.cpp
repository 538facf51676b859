// Opening a large report file in the report printer: 10,000 pages of about
// 20 KB each, some 200 MB. Loading it with its first page, and fetching the
// last page after a load, should each take well under 20 ms whatever the
// file's size; fetching page k+1 after page k should cost the same at every
// k; and the process should need no more than 64 MB above its start however
// far it pages, since pages are read from the file as they are asked for.
//
// The file is made once in the temporary folder and kept for later runs.
// Memory is measured in a child process (this program started again with
// --measure-memory) that loads the file, fetches the pages the timings
// fetch and then every page in order.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/ProcessMemory.h"
#include "bench/ReportPages.h"
#include "pages/PvPageList.h"
#include "pages/PvStream.h"
#include "platform/backend/QtRuntime.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/MetafileCanvas.h"
#include "printing/PvPrinter.h"

namespace {

constexpr int32_t PageCount = LargeInventoryPages;

std::unique_ptr<TPvPrinter> LoadedPrinter() {
    auto printer = std::make_unique<TPvPrinter>();
    printer->LoadReportFile(LargeInventoryReport());
    return printer;
}

void BM_LoadWithFirstPage(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto printer = std::make_unique<TPvPrinter>();
        state.ResumeTiming();
        printer->LoadReportFile(LargeInventoryReport());
        std::unique_ptr<TMetafile> page = printer->FetchPage(1);
        state.PauseTiming();
        if (!page || printer->PageTotal != PageCount) state.SkipWithError("the file did not load");
        page.reset();
        printer.reset();
        state.ResumeTiming();
    }
}

void BM_LastPageAfterLoad(benchmark::State& state) {
    int64_t moves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TPvPrinter> printer = LoadedPrinter();
        state.ResumeTiming();
        std::unique_ptr<TMetafile> page = printer->FetchPage(PageCount);
        state.PauseTiming();
        if (!page) state.SkipWithError("no last page");
        moves = printer->PageStore->WalkMoves;
        page.reset();
        printer.reset();
        state.ResumeTiming();
    }
    state.counters["walk_moves"] = static_cast<double>(moves);
}

void BM_NextPage(benchmark::State& state) {
    const auto k = static_cast<int32_t>(state.range(0));
    std::unique_ptr<TPvPrinter> printer = LoadedPrinter();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TMetafile> before = printer->FetchPage(k);
        state.ResumeTiming();
        std::unique_ptr<TMetafile> page = printer->FetchPage(k + 1);
        benchmark::DoNotOptimize(page.get());
        if (!page) state.SkipWithError("page missing");
    }
}

// The child: "<resident at start> <resident with the toolkit up> <peak>" in kB.
int MeasureMemoryInChild(long long atStart) {
    long long toolkitUp = StatusKilobytes("VmRSS");
    int32_t pages = 0;
    {
        std::unique_ptr<TPvPrinter> printer = LoadedPrinter();
        for (int32_t n : {1, PageCount, 1, 2, 100, 101, 5000, 5001, 9999, PageCount}) printer->FetchPage(n);
        for (int32_t n = 1; n <= printer->PageTotal; ++n) pages += printer->FetchPage(n) != nullptr;
    }
    if (pages != PageCount) return 1;
    std::printf("%lld %lld %lld\n", atStart, toolkitUp, StatusKilobytes("VmHWM"));
    return 0;
}

void BM_PeakMemory(benchmark::State& state) {
    long long atStart = -1, toolkitUp = -1, peak = -1;
    for (auto _ : state) {
        std::string command = std::filesystem::read_symlink("/proc/self/exe").string();
        command.insert(command.begin(), '\'');
        command += "' --measure-memory";
        FILE* child = popen(command.c_str(), "r");
        int read = child ? std::fscanf(child, "%lld %lld %lld", &atStart, &toolkitUp, &peak) : 0;
        int status = child ? pclose(child) : -1;
        if (read != 3 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("the measuring child failed");
    }
    state.counters["peak_above_start_MB"] = static_cast<double>(peak - atStart) / 1024.0;
    state.counters["peak_above_toolkit_MB"] = static_cast<double>(peak - toolkitUp) / 1024.0;
}

}  // namespace

BENCHMARK(BM_LoadWithFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LastPageAfterLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextPage)->Arg(1)->Arg(100)->Arg(5000)->Arg(9999)->ArgName("k")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    const long long atStart = StatusKilobytes("VmRSS");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Loading needs no printer: a scheduler that does not answer leaves the
    // report printer without one.
    setenv("CUPS_SERVER", "127.0.0.1:1", 1);
    EnsureToolkitApplication();
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--measure-memory") == 0) return MeasureMemoryInChild(atStart);
    benchmark::Initialize(&argc, argv);
    LargeInventoryReport();  // made before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
