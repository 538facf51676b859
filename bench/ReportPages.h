#pragma once

// The pages and report files the benchmarks draw and page through: report
// pages recorded here, the real-world images beside the project, and report
// files written from either. A file kept for later runs is written beside
// its name and takes it only when complete.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pages/PvPageList.h"
#include "pages/PvStream.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/MetafileCanvas.h"

inline constexpr int32_t LargeInventoryPages = 10000;

inline std::filesystem::path BenchTemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? std::filesystem::path(folder) : std::filesystem::path("/tmp");
}

struct CorpusImage {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The images of ../shared/corpus/emf in the order of their names; none
// when the folder is absent.
inline std::vector<CorpusImage> CorpusImages() {
    namespace fs = std::filesystem;
    std::vector<CorpusImage> images;
    const fs::path folder = fs::path(PV_SOURCE_DIR) / ".." / "shared" / "corpus" / "emf";
    std::error_code error;
    if (!fs::is_directory(folder, error)) return images;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::ifstream in(entry.path(), std::ios::binary);
        images.push_back({entry.path().stem().string(),
                          std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    std::sort(images.begin(), images.end(), [](const CorpusImage& a, const CorpusImage& b) { return a.name < b.name; });
    return images;
}

// A page as a report prints it, A4 at 96 pixels per inch: a frame, a
// heading, 60 lines of text with rules between them.
inline void RecordStatementPage(TMetafile& page, const std::string& heading) {
    page.SetWidth(794);
    page.SetHeight(1123);
    TMetafileCanvas canvas(&page, 0);
    canvas.Brush.Style = bsClear;
    canvas.Rectangle(38, 38, 756, 1085);
    canvas.Font.Size = 14;
    canvas.Font.Style = fsBold;
    canvas.TextOut(50, 45, heading);
    canvas.Font.Size = 10;
    canvas.Font.Style = 0;
    for (int line = 0; line < 60; ++line) {
        const int32_t y = 80 + line * 16;
        canvas.TextOut(50, y, "Item " + std::to_string(line + 1) + "  delivered to the northern depot");
        canvas.TextOut(600, y, std::to_string(1000 + line * 37) + ".00");
        canvas.MoveTo(50, y + 15);
        canvas.LineTo(744, y + 15);
    }
}

// An A4 page at 96 pixels per inch: a frame, a heading and 24 lines of
// text, about 20 KB of records.
inline void RecordInventoryPage(TMetafile& page, int number) {
    page.SetWidth(794);
    page.SetHeight(1123);
    TMetafileCanvas canvas(&page, 0);
    canvas.Rectangle(30, 30, 764, 1093);
    canvas.Font.Height = 24;
    canvas.TextOut(60, 50, "Inventory, page " + std::to_string(number));
    canvas.Font.Height = 13;
    for (int line = 0; line < 24; ++line) {
        int y = 100 + line * 40;
        canvas.TextOut(60, y,
                       "Article " + std::to_string(number * 100 + line) + ", warehouse " +
                           std::to_string(line % 7 + 1) + ", shelf " + std::to_string(line % 13 + 1) +
                           ", counted 2024-03-" + std::to_string(line % 28 + 1));
        canvas.TextOut(560, y, std::to_string((number + line) % 997) + " pcs");
        canvas.MoveTo(60, y + 20);
        canvas.LineTo(734, y + 20);
    }
}

using PageRecorder = std::function<void(TMetafile& page, int32_t number)>;

// A report file of pages 1 to `pages`, each made by the recorder.
inline void WriteRecordedReport(const std::string& fileName, int32_t pages, const PageRecorder& record) {
    TPvPageList list;
    list.PageStream = TPvStream::CreateInMemory(100000).release();
    for (int32_t k = 1; k <= pages; ++k) {
        TMetafile page;
        record(page, k);
        list.AddPage(page);
    }
    list.Finish();
    list.CopyToFile(fileName);
}

// The file of that name when a previous run left it with this many pages;
// otherwise it is written anew.
inline std::string KeptReportFile(const std::string& name, int32_t pages, const PageRecorder& record) {
    std::error_code error;
    if (std::filesystem::exists(name, error)) {
        TPvPageList list;
        list.OpenReportFile(name);
        if (list.StoredPages == pages) return name;
    }
    std::fprintf(stderr, "writing %s (%d pages)...\n", name.c_str(), pages);
    const std::string partial = name + ".part" + std::to_string(::getpid());
    WriteRecordedReport(partial, pages, record);
    std::filesystem::rename(partial, name);
    return name;
}

inline void WriteInventoryReport(const std::string& fileName, int32_t pages) {
    WriteRecordedReport(fileName, pages, RecordInventoryPage);
}

// 10,000 inventory pages, some 200 MB.
inline const std::string& LargeInventoryReport() {
    static const std::string fileName = KeptReportFile(
        (BenchTemporaryFolder() / "pagivex-bench-10000-pages.pvx").string(), LargeInventoryPages, RecordInventoryPage);
    return fileName;
}
