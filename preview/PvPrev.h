#pragma once

// The preview module: the preview control with its page image, the preview
// window and the preview factory.
#include "preview/PvPreview.h"
#include "preview/PvPreviewImage.h"
#include "preview/PvStandardPreview.h"
#include "preview/PvStandardPreviewInterface.h"
