#include "platform/classlib/MetafileCanvas.h"

#include <stdexcept>

#include "platform/backend/EmfRecorder.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/Screen.h"

TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, HDC referenceDevice) : metafile_(metafile) {
    if (referenceDevice != 0) throw std::logic_error("recording against a device other than the screen is not built");
    recorder_ = EmfRecorder::Create(metafile_->Width(), metafile_->Height(), Screen->PixelsPerInch);
    SetPainter(recorder_.get());
}

// A destructor cannot pass an error on. The image is made here from records
// that were each added while drawing, so only running out of memory in
// these last few bytes can fail; the metafile then stays as it was.
TMetafileCanvas::~TMetafileCanvas() {
    SetPainter(nullptr);
    try {
        metafile_->SetBytes(recorder_->Finish());
    } catch (...) {
    }
}
