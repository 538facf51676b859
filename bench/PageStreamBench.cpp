// Saving a 100 MB page stream to a file, by a copy that replaces it and in
// place over a hard-linked file, against the system's own copy of the same
// bytes in the same run; each flushed to the disk as a save is.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pages/PvPageList.h"

namespace {

constexpr int32_t StreamBytes = 100 * 1024 * 1024;

struct BigStream {
    TPvPageList list;
    std::string target = "/tmp/pvbench-copy-" + std::to_string(::getpid()) + ".pvx";
    BigStream() {
        list.PageStream = TPvStream::CreateInMemory(100000).release();
        std::vector<uint8_t> chunk(1 << 20);
        for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 7);
        for (int32_t done = 0; done < StreamBytes; done += static_cast<int32_t>(chunk.size()))
            list.PageStream->WriteBuffer(chunk.data(), static_cast<int32_t>(chunk.size()));
    }
    ~BigStream() { std::remove(target.c_str()); }
};

BigStream& Stream() {
    static BigStream stream;
    return stream;
}

void BM_CopyToFile(benchmark::State& state) {
    BigStream& big = Stream();
    for (auto _ : state) big.list.CopyToFile(big.target);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(StreamBytes));
}

// A file with a second name is written in place.
void BM_CopyToFileInPlace(benchmark::State& state) {
    BigStream& big = Stream();
    big.list.CopyToFile(big.target);
    const std::string otherName = big.target + ".link";
    std::remove(otherName.c_str());
    if (::link(big.target.c_str(), otherName.c_str()) != 0) state.SkipWithError("no hard link");
    for (auto _ : state) big.list.CopyToFile(big.target);
    std::remove(otherName.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(StreamBytes));
}

void BM_SystemCopy(benchmark::State& state) {
    BigStream& big = Stream();
    const std::string command =
        "cp '" + big.list.PageStream->SpillFileName() + "' '" + big.target + "' && sync '" + big.target + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(StreamBytes));
}

}  // namespace

BENCHMARK(BM_CopyToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CopyToFileInPlace)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SystemCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CopyToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_MAIN();
