// Opens each input as a report file and reads every page it announces, the
// way loading and paging through a file does: forward, then back to the
// first page.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "pages/PvPageList.h"
#include "platform/classlib/Exception.h"

namespace {

// One file per fuzzing process, rewritten for every input and removed at exit.
struct InputFile {
    std::string path = "/tmp/pvx-fuzz-" + std::to_string(::getpid()) + ".pvx";
    ~InputFile() { std::remove(path.c_str()); }
};

const std::string& InputPath() {
    static const InputFile file;
    return file.path;
}

void ReadOnePage(TPvPageList& list, int32_t n) {
    try {
        list.ReadPage(n);
    } catch (const Exception&) {
        // Damaged pages fail with the class library's errors; that is the point.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    TPvPageList list;
    try {
        list.OpenReportFile(InputPath());
    } catch (const Exception&) {
        // Files that are no report file are refused at opening.
        return 0;
    }
    // A header can announce any count; no file holds more records than it
    // has 12-byte frames, so reading further would only repeat "none".
    const int32_t held = static_cast<int32_t>(std::min<int64_t>(list.StoredPages, static_cast<int64_t>(size / 12) + 1));
    for (int32_t n = 1; n <= held; ++n) ReadOnePage(list, n);
    if (list.StoredPages != held) ReadOnePage(list, list.StoredPages);
    // Back through the records without decoding every page a second time:
    // a large coded file would take seconds under the sanitizers, and a
    // page decodes the same whichever way it was reached.
    for (int32_t n = held; n >= 1; --n) list.HoldsPage(n);
    ReadOnePage(list, 1);
    return 0;
}
