// The page coder's speed through a page stream, on real-world images.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "pages/PvCompress.h"
#include "pages/PvPageList.h"
#include "pages/PvStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Images come in directory order, which is not fixed between systems. A folder that cannot be
// opened gives an empty list, because the iterator is built with an error code instead of
// throwing.
std::vector<Bytes> CorpusImages() {
    std::vector<Bytes> images;
    const std::filesystem::path folder = std::filesystem::path(PV_SOURCE_DIR) / ".." / "shared" / "corpus" / "emf";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::ifstream in(entry.path(), std::ios::binary);
        images.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return images;
}

int64_t TotalBytes(const std::vector<Bytes>& images) {
    int64_t total = 0;
    for (const auto& image : images) total += static_cast<int64_t>(image.size());
    return total;
}

// Each image gets a coder of its own. The flush ends the image's coded bytes before the caller
// codes the next one or takes the stream's position as its start.
void EncodeInto(TPvStream& stream, const Bytes& image) {
    TPvCompress coder(stream, true);
    for (uint8_t b : image) coder.EncodeByte(b);
    coder.Flush();
}

// The coder alone, on a page stream that stays in memory.
void BM_EncodeCorpus(benchmark::State& state) {
    const auto images = CorpusImages();
    if (images.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    for (auto _ : state) {
        // The limit is the largest int32_t. A fresh stream for each pass keeps the coded bytes of
        // earlier passes from piling up.
        auto stream = TPvStream::CreateInMemory(0x7FFFFFFF);
        for (const auto& image : images) EncodeInto(*stream, image);
        benchmark::DoNotOptimize(stream->Position());
    }
    // The rate counts the images' bytes before coding, so it compares directly with the decoding
    // rate.
    state.SetBytesProcessed(state.iterations() * TotalBytes(images));
}

void BM_DecodeCorpus(benchmark::State& state) {
    const auto images = CorpusImages();
    if (images.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    auto stream = TPvStream::CreateInMemory(0x7FFFFFFF);
    // Where each image's coded bytes begin; the decoding loop seeks there, since the benchmark
    // puts no separator between images.
    std::vector<int32_t> starts;
    for (const auto& image : images) {
        starts.push_back(stream->Position());
        EncodeInto(*stream, image);
    }
    // The check for an empty corpus above must come first, as the largest of no images could not
    // be dereferenced. One buffer of that size holds every image in turn, with no allocation in
    // the timed loop.
    const size_t largest = std::max_element(images.begin(), images.end(), [](auto& a, auto& b) { return a.size() < b.size(); })->size();
    Bytes out(largest);
    for (auto _ : state) {
        for (size_t i = 0; i < images.size(); ++i) {
            stream->SetPosition(starts[i]);
            TPvCompress coder(*stream, false);
            // The original size says when to stop: exactly as many bytes are asked for as were
            // coded. A new coder for each image mirrors EncodeInto.
            for (size_t k = 0; k < images[i].size(); ++k) coder.DecodeByte(out[k]);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes(images));
}

// The page list's own path: every corpus image added as a coded page to a
// run's stream (which moves to its temporary file early on), then read back.
void BM_AddCodedPages(benchmark::State& state) {
    const auto images = CorpusImages();
    // Loaded before the loop, so that the timing covers the adding and not SetBytes.
    std::vector<std::unique_ptr<TMetafile>> pages;
    for (const auto& image : images) {
        pages.push_back(std::make_unique<TMetafile>());
        pages.back()->SetBytes(image);
    }
    for (auto _ : state) {
        // The list and its stream are made anew in each pass, so every pass stores the corpus
        // once, starting from an empty run.
        TPvPageList list;
        list.CompressPages = true;
        list.PageStream = TPvStream::CreateInMemory(100000).release();
        for (const auto& page : pages) list.AddPage(*page);
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes(images));
}

// Adding happens once, outside the timing. Each pass then reads the pages back in order, numbered
// from 1.
void BM_ReadCodedPages(benchmark::State& state) {
    const auto images = CorpusImages();
    TPvPageList list;
    list.CompressPages = true;
    list.PageStream = TPvStream::CreateInMemory(100000).release();
    for (const auto& image : images) {
        TMetafile page;
        page.SetBytes(image);
        list.AddPage(page);
    }
    for (auto _ : state)
        for (int32_t k = 1; k <= list.StoredPages; ++k) benchmark::DoNotOptimize(list.ReadPage(k));
    state.SetBytesProcessed(state.iterations() * TotalBytes(images));
}

}  // namespace

BENCHMARK(BM_AddCodedPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCodedPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
