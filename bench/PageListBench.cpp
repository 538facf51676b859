// Reading the 10,000 pages of a report file in order: the time per page
// should stay the same from the first pages to the last.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pages/PvPageList.h"

namespace {

// Writes a report file of small generated pages, reads it back from the first page to the last,
// and reports the mean read time for each stretch of pages, so that a cost growing with the page
// number shows up. It runs once with plain pages and once with coded ones. The file is made before
// the timed loop and removed after it.
constexpr int32_t PageCount = 10000;
// Must divide PageCount evenly. With 10,000 pages there are ten buckets: page 1000 falls in bucket
// 0 (999 / 1000) and page 1001 in bucket 1.
constexpr int32_t Bucket = 1000;

// A small sound image: header, padding comment, end-of-file record.
std::vector<uint8_t> PageImage(uint8_t fill) {
    std::vector<uint8_t> b(600, fill);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    // Cleared after the fill and before the fields are put in, so header fields not set below are
    // zero. The fill byte survives only in the comment's data, bytes 120 to 579.
    std::memset(b.data(), 0, 108);
    put(0, 1);
    put(4, 108);
    put(32, 21000);
    put(36, 29700);
    put(40, 0x464D4520);
    put(44, 0x10000);
    put(48, 600);
    put(52, 3);
    put(56, 1);
    put(72, 1000);
    put(76, 1000);
    put(80, 254);
    put(84, 254);
    put(108, 70);
    // The three records must add up to the 600 bytes: 108 + 472 + 20. The comment's data is 472 -
    // 12 = 460 bytes.
    put(112, 600 - 108 - 20);
    put(116, 600 - 108 - 20 - 12);
    put(580, 14);
    put(584, 20);
    put(588, 0);
    put(592, 16);
    put(596, 20);
    return b;
}

std::string MakeReportFile(bool coded) {
    const std::string path = "/tmp/pvbench-pages-" + std::to_string(::getpid()) + (coded ? "-coded" : "") + ".pvx";
    TPvPageList list;
    list.CompressPages = coded;
    list.PageStream = TPvStream::CreateInMemory(100000).release();
    for (int32_t k = 1; k <= PageCount; ++k) {
        TMetafile page;
        // The cast wraps at 256, so page 257 has the same bytes as page 1.
        page.SetBytes(PageImage(static_cast<uint8_t>(k)));
        list.AddPage(page);
    }
    list.Finish();
    list.CopyToFile(path);
    return path;
}

void BM_ReadPagesInOrder(benchmark::State& state) {
    const bool coded = state.range(0) != 0;
    const std::string path = MakeReportFile(coded);
    std::vector<double> bucketSeconds(PageCount / Bucket, 0.0);
    int64_t passes = 0;
    for (auto _ : state) {
        TPvPageList list;
        // Opening counts towards the pass's time but not towards the buckets, which time ReadPage
        // alone.
        list.OpenReportFile(path);
        for (int32_t k = 1; k <= PageCount; ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            auto page = list.ReadPage(k);
            const auto t1 = std::chrono::steady_clock::now();
            if (!page) state.SkipWithError("page missing");
            bucketSeconds[(k - 1) / Bucket] += std::chrono::duration<double>(t1 - t0).count();
        }
        ++passes;
    }
    for (size_t b = 0; b < bucketSeconds.size(); ++b) {
        char name[32];
        std::snprintf(name, sizeof name, "us_per_page_%05zu", b * Bucket + 1);
        // Mean over all passes, in microseconds: 0.05 s gathered in 10 passes is 0.05 / 10,000
        // pages, or 5 us.
        state.counters[name] = bucketSeconds[b] / static_cast<double>(passes * Bucket) * 1e6;
    }
    state.SetItemsProcessed(state.iterations() * PageCount);
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK(BM_ReadPagesInOrder)->Arg(0)->Arg(1)->ArgName("coded")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
