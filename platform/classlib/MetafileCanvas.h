#pragma once

#include <memory>

#include "platform/classlib/Canvas.h"
#include "platform/winapi/WinTypes.h"

class TMetafile;
class EmfRecorder;  // backend: the records under construction

// A canvas whose drawing is recorded into a metafile. The metafile's size,
// set before the canvas is made, becomes the image's frame at the screen's
// resolution; releasing the canvas completes the image and hands it to the
// metafile.
class TMetafileCanvas : public TCanvas {
public:
    // The reference device is the screen (0); the metafile stays the
    // caller's and must outlive the canvas.
    TMetafileCanvas(TMetafile* metafile, HDC referenceDevice);
    ~TMetafileCanvas() override;

private:
    TMetafile* metafile_;
    std::unique_ptr<EmfRecorder> recorder_;
};
