#include <memory>

#include "platform/classlib/Exception.h"
#include "printing/PvPreviewInterface.h"
#include "printing/PvPrinter.h"
#include "printing/PvPrntrModule.h"

void TPvPrinter::ShowPreview() {
    if (PreviewHook) {
        PreviewHook(this);
        return;
    }
    // Without the module started there is no window class to open; saying
    // so beats a preview that silently never appears.
    if (!PreviewInterfaceClass) throw Exception("No preview window class is installed");
    std::unique_ptr<TPvPreviewInterface> factory(PreviewInterfaceClass(nullptr));
    factory->OpenPreview(this);
}
