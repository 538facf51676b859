// Loads each input as an enhanced metafile, the way a report file's page is
// taken, and draws it onto an image the size of an A4 page at 96 pixels per
// inch the way the preview shows a page: the checks and the player of its
// records both see the input, and what costs time on a real page costs time
// here too.
#include <cstdint>
#include <cstdlib>

#include "platform/backend/QtRuntime.h"
#include "platform/classlib/Bitmap.h"
#include "platform/classlib/Exception.h"
#include "platform/classlib/MemoryStream.h"
#include "platform/classlib/Metafile.h"

namespace {

constexpr int32_t kWidth = 794;
constexpr int32_t kHeight = 1123;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EnsureToolkitApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream stream;
    TMetafile metafile;
    try {
        stream.WriteBuffer(data, static_cast<int32_t>(size));
        stream.SetPosition(0);
        metafile.LoadFromStream(stream);
    } catch (const Exception&) {
        return 0;  // refused when loaded: the checks did their part
    }
    TBitmap bitmap;
    bitmap.SetSize(kWidth, kHeight);
    bitmap.Canvas()->StretchDraw(Rect(0, 0, kWidth, kHeight), metafile);
    return 0;
}
