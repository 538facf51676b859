// Reading damaged report files costs no more than their sound parts.
//
// A cut coded page: one page of about 3.5 MB, coded, in a file cut off at
// 500 KB, as a download that stopped leaves it. Each read of it fails with
// the read error; it should take well under 10 ms.
//
// A missed lookup: a file of 10,000 pages whose header counts five more,
// asked for one of those five. The cursor stands either where reading every
// held page in order leaves it (the file's end) or where reading page 1
// leaves it (the second record), which walks the whole chain.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/ReportPages.h"
#include "pages/PvPageList.h"
#include "platform/backend/QtRuntime.h"
#include "platform/classlib/Exception.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/MetafileCanvas.h"

namespace {

constexpr int32_t CutAt = 500 * 1024;
constexpr int32_t HeldPages = LargeInventoryPages;
constexpr int32_t AnnouncedPages = HeldPages + 5;

std::string BenchFile(const char* name) {
    return (BenchTemporaryFolder() / ("pagivex-bench-" + std::to_string(::getpid()) + "-" + name)).string();
}

// A report page of some 3.5 MB: the inventory page's lines over and over,
// as a long listing printed on one sheet makes them.
void RecordTallPage(TMetafile& page) {
    page.SetWidth(794);
    page.SetHeight(1123);
    TMetafileCanvas canvas(&page, 0);
    canvas.Font.Height = 13;
    for (int line = 0; line < 4450; ++line) {
        const int32_t y = 100 + (line % 48) * 20;
        canvas.TextOut(60, y,
                       "Article " + std::to_string(100000 + line) + ", warehouse " + std::to_string(line % 7 + 1) +
                           ", shelf " + std::to_string(line % 13 + 1) + ", counted 2024-03-" +
                           std::to_string(line % 28 + 1));
        canvas.TextOut(560, y, std::to_string(line % 997) + " pcs");
        canvas.MoveTo(60, y + 18);
        canvas.LineTo(734, y + 18);
    }
}

std::vector<char> FileContent(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct CutFile {
    std::string name;
    int64_t imageBytes = 0;
    int64_t codedBytes = 0;
};

const CutFile& CutCodedFile() {
    static const CutFile file = [] {
        CutFile made;
        made.name = BenchFile("cut.pvx");
        TPvPageList list;
        list.CompressPages = true;
        list.PageStream = TPvStream::CreateInMemory(100000).release();
        {
            TMetafile page;
            RecordTallPage(page);
            made.imageBytes = static_cast<int64_t>(page.Bytes().size());
            list.AddPage(page);
        }
        list.Finish();
        list.CopyToFile(made.name);
        std::vector<char> bytes = FileContent(made.name);
        made.codedBytes = static_cast<int64_t>(bytes.size());
        std::ofstream(made.name, std::ios::binary | std::ios::trunc).write(bytes.data(), CutAt);
        return made;
    }();
    return file;
}

// 10,000 small pages; the header then counts five more than are held.
const std::string& OvercountedFile() {
    static const std::string name = [] {
        const std::string made = BenchFile("overcounted.pvx");
        WriteRecordedReport(made, HeldPages, [](TMetafile& page, int32_t number) {
            page.SetWidth(794);
            page.SetHeight(1123);
            TMetafileCanvas canvas(&page, 0);
            canvas.TextOut(60, 50, "Page " + std::to_string(number));
        });
        std::fstream file(made, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(8);
        const int32_t count = AnnouncedPages;
        file.write(reinterpret_cast<const char*>(&count), sizeof count);
        return made;
    }();
    return name;
}

void BM_CutCodedPage(benchmark::State& state) {
    const CutFile& file = CutCodedFile();
    TPvPageList list;
    list.OpenReportFile(file.name);
    for (auto _ : state) {
        try {
            if (list.ReadPage(1)) state.SkipWithError("the cut page was read");
        } catch (const Exception&) {
        }
    }
    state.counters["image_MB"] = static_cast<double>(file.imageBytes) / 1e6;
    state.counters["coded_MB"] = static_cast<double>(file.codedBytes) / 1e6;
}

void BM_MissedLookup(benchmark::State& state) {
    const bool fromEnd = state.range(0) != 0;
    TPvPageList list;
    list.OpenReportFile(OvercountedFile());
    for (auto _ : state) {
        state.PauseTiming();
        if (fromEnd) list.PageStream->SetPosition(list.PageStream->Size());
        else list.ReadPage(1);
        state.ResumeTiming();
        if (list.HoldsPage(HeldPages + 2)) state.SkipWithError("a page past the last record was found");
    }
}

}  // namespace

BENCHMARK(BM_CutCodedPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissedLookup)->Arg(1)->Arg(0)->ArgName("from_end")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureToolkitApplication();
    benchmark::Initialize(&argc, argv);
    CutCodedFile();
    OvercountedFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(CutCodedFile().name.c_str());
    std::remove(OvercountedFile().c_str());
    return 0;
}
