#pragma once

// The report file the benchmarks page through: A4 pages at 96 pixels per
// inch, each a frame, a heading and 24 lines of text, about 20 KB of
// records. The large file (10,000 pages, some 200 MB) is made once in the
// temporary folder and kept for later runs; a new one is written beside its
// name and takes it only when complete.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pages/PvPageList.h"
#include "pages/PvStream.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/MetafileCanvas.h"

inline constexpr int32_t LargeInventoryPages = 10000;

inline std::filesystem::path BenchTemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? std::filesystem::path(folder) : std::filesystem::path("/tmp");
}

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

inline void WriteInventoryReport(const std::string& fileName, int32_t pages) {
    TPvPageList list;
    list.PageStream = TPvStream::CreateInMemory(100000).release();
    for (int32_t k = 1; k <= pages; ++k) {
        TMetafile page;
        RecordInventoryPage(page, k);
        list.AddPage(page);
    }
    list.Finish();
    list.CopyToFile(fileName);
}

inline const std::string& LargeInventoryReport() {
    static const std::string fileName = [] {
        namespace fs = std::filesystem;
        std::string name = (BenchTemporaryFolder() / "pagivex-bench-10000-pages.pvx").string();
        std::error_code error;
        const uintmax_t size = fs::file_size(name, error);
        if (!error && size > 150'000'000 && size < 260'000'000) {
            TPvPageList list;
            list.OpenReportFile(name);
            if (list.StoredPages == LargeInventoryPages) return name;
        }
        std::fprintf(stderr, "writing %s (%d pages)...\n", name.c_str(), LargeInventoryPages);
        std::string partial = name + ".part" + std::to_string(::getpid());
        WriteInventoryReport(partial, LargeInventoryPages);
        fs::rename(partial, name);
        return name;
    }();
    return fileName;
}
